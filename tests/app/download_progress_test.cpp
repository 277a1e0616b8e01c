// The installer download as the Install page shows it: the sink that counts the blocks on
// their way to the installer image, and the bar and title it moves.
#include <FL/Fl_Progress.H>

#include <string>
#include <utility>
#include <vector>

#include "app/download_progress_sink.h"
#include "testkit/dialog_harness.h"

namespace {

// The next consumer: takes or refuses what comes, and keeps what it took.
class RecordingSink : public ReceiveSink {
 public:
  bool refuseBegin = false;
  bool refuseTake = false;
  long long begun = -1;
  std::string taken;
  bool Begin(long long fileSize) override {
    begun = fileSize;
    return !refuseBegin;
  }
  bool Take(const void* data, size_t size) override {
    if (refuseTake) return false;
    taken.append(static_cast<const char*>(data), size);
    return true;
  }
};

TEST(DownloadProgressSink, PassesEveryBlockOnAndReportsTheReceivedTotal) {
  struct Case {
    const char* what;
    bool refuseBegin, refuseTake;
    bool begins, takes;
    std::vector<std::pair<long long, long long>> reports;
  } cases[] = {
      {"both blocks pass", false, false, true, true, {{0, 7}, {3, 7}, {7, 7}}},
      {"the next sink refuses the file: nothing reported", true, false, false, true, {}},
      {"the next sink breaks the transfer off: no count for that block", false, true, true, false, {{0, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink next;
    next.refuseBegin = c.refuseBegin;
    next.refuseTake = c.refuseTake;
    std::vector<std::pair<long long, long long>> reports;
    DownloadProgressSink sink(&next, [&](long long done, long long total) { reports.push_back({done, total}); });
    EXPECT_EQ(sink.Begin(7), c.begins);
    EXPECT_EQ(next.begun, 7);
    if (c.begins) {
      EXPECT_EQ(sink.Take("abc", 3), c.takes);
      if (c.takes) {
        EXPECT_TRUE(sink.Take("defg", 4));
      }
      EXPECT_EQ(next.taken, c.takes ? "abcdefg" : "");
    }
    EXPECT_EQ(reports, c.reports);
  }
  // Without a next consumer it only counts.
  std::vector<long long> done;
  DownloadProgressSink alone(nullptr, [&](long long received, long long) { done.push_back(received); });
  EXPECT_TRUE(alone.Begin(10));
  EXPECT_TRUE(alone.Take("0123456789", 10));
  EXPECT_EQ(done, (std::vector<long long>{0, 10}));
}

TEST_F(DialogTest, TheInstallPageShowsTheShareOfTheAnnouncedSize) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  d.SetupInstallPage();
  ASSERT_TRUE(d.ItemExists(IDC_PROGRESS));
  const long long gib = 1LL << 30;
  struct Case {
    long long received, total;
    int percent;
  } cases[] = {
      {0, 614901, 0},
      {307450, 614901, 49},
      {614901, 614901, 100},
      {gib - 1, gib, 99},  // received times 100 is past any 32-bit count
      {gib / 2, gib, 50},
      {2000, 1000, 100},  // more than announced shows a full bar, never more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.received) + " of " + std::to_string(c.total));
    d.OnDownloadProgress(c.received, c.total);
    EXPECT_EQ(d.Controls()->ProgressPosition(IDC_PROGRESS), c.percent);
    EXPECT_EQ(d.Title(), "T\xe9l\xe9" "chargement du programme d'installation : " + std::to_string(c.percent) + " %");
  }
  // Without an announced size there is no share to show: nothing changes.
  d.SetTitle("before");
  d.OnDownloadProgress(10, 0);
  d.OnDownloadProgress(-1, 10);
  EXPECT_EQ(d.Title(), "before");
  EXPECT_EQ(d.Controls()->ProgressPosition(IDC_PROGRESS), 100);
}

}  // namespace
