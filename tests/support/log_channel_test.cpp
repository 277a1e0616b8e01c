#include "support/log_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "log_stamp.h"
#include "testkit/temp_world.h"

namespace {

class LogChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    debugCopy_ = world_.Root() + "/debugger.txt";
    // Set before any test body creates a channel, and removed in TearDown so that later tests in
    // the process do not inherit the path.
    setenv("PELLANOR_DEBUG_OUTPUT", debugCopy_.c_str(), 1);
  }
  void TearDown() override { unsetenv("PELLANOR_DEBUG_OUTPUT"); }
  std::string File(const std::string& name) const { return world_.Root() + "/" + name; }
  std::string Debugger() const { return TempWorld::ReadFile(debugCopy_); }

  TempWorld world_;
  std::string debugCopy_;
};

TEST_F(LogChannelTest, WithoutAnOutputFlagNothingIsWrittenAndTheLineStartStays) {
  // The second word combines flags that shape or manage output without naming a destination. The
  // cast gives both list elements one type, which the braced list in a range loop requires.
  for (uint32_t flags : {0u, uint32_t(LOG_TIMESTAMP | LOG_INDENT | LOG_APPEND | LOG_REOPEN)}) {
    LogChannel channel(flags);
    testing::internal::CaptureStdout();
    channel.Write("abc");
    channel.WriteLine("def");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Still at the line start although Write("abc") ended no line: text that goes nowhere must not
    // move the line state.
    EXPECT_TRUE(channel.AtLineStart());
  }
  LogChannel channel(LOG_STDOUT);
  testing::internal::CaptureStdout();
  channel.Write("x");
  // Called to end the capture; the text itself does not matter here.
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(channel.AtLineStart());
  EXPECT_EQ(Debugger(), "");
}

TEST_F(LogChannelTest, LinesAreStampedOnlyAtLineStartAndIndentedPerFragment) {
  using Ops = std::function<void(LogChannel&)>;
  // One run of ops on a newly opened file. The stamp appears once per line, but the indentation
  // once per fragment: with indentation 2, Write("a") and WriteLine("b") give two tabs before a
  // and two more before b.
  struct Case {
    const char* name;
    uint32_t flags;
    int indentation;
    Ops ops;
    std::string expected;
  } cases[] = {
      {"two lines", LOG_FILE | LOG_TIMESTAMP, 0, [](LogChannel& c) { c.WriteLine("one"); c.WriteLine("two"); },
       "<S>one\r\n<S>two\r\n"},
      {"fragments make one line", LOG_FILE | LOG_TIMESTAMP, 0,
       [](LogChannel& c) { c.Write("a"); c.Write("b"); c.WriteLine("c"); c.WriteLine("d"); }, "<S>abc\r\n<S>d\r\n"},
      {"no timestamp", LOG_FILE, 0, [](LogChannel& c) { c.Write("%d-", 7); c.WriteLine("%s", "x"); }, "7-x\r\n"},
      {"indent per fragment", LOG_FILE | LOG_INDENT, 2, [](LogChannel& c) { c.Write("a"); c.WriteLine("b"); },
       "\t\ta\t\tb\r\n"},
      {"indent before stamp", LOG_FILE | LOG_INDENT | LOG_TIMESTAMP, 1, [](LogChannel& c) { c.WriteLine("a"); },
       "\t<S>a\r\n"},
      {"indentation ignored without flag", LOG_FILE, 3, [](LogChannel& c) { c.WriteLine("a"); }, "a\r\n"},
      {"deep indentation", LOG_FILE | LOG_INDENT, 20, [](LogChannel& c) { c.Write("a"); },
       std::string(20, '\t') + "a"},
      {"percent as text", LOG_FILE, 0, [](LogChannel& c) { c.WriteLine("%s", "100% %d"); }, "100% %d\r\n"},
      // Files are text with CR LF line ends; a text's own CR LF stays one line end.
      {"line ends inside a text", LOG_FILE, 0, [](LogChannel& c) { c.WriteLine("a\nb\r\nc"); }, "a\r\nb\r\nc\r\n"},
      {"line end at the start", LOG_FILE, 0, [](LogChannel& c) { c.Write("\n"); c.WriteLine("x"); }, "\r\nx\r\n"},
  };
  for (const Case& c : cases) {
    // All cases reuse this path. None sets LOG_APPEND, so each Open empties the file and no text
    // carries over.
    const std::string path = File("lines.log");
    LogChannel channel(c.flags);
    channel.indentation = c.indentation;
    ASSERT_TRUE(channel.Open(path.c_str())) << c.name;
    c.ops(channel);
    channel.Close();
    // Read after Close, so the comparison does not depend on when the channel hands its text to
    // the file.
    EXPECT_EQ(Unstamped(TempWorld::ReadFile(path)), c.expected) << c.name;
  }
}

TEST_F(LogChannelTest, TheStampIsTheLocalTimeOfTheWrite) {
  const std::string path = File("time.log");
  LogChannel channel(LOG_FILE | LOG_TIMESTAMP);
  ASSERT_TRUE(channel.Open(path.c_str()));
  // The two clock readings enclose the write. The stamp has whole seconds like time(), so both
  // comparisons below allow equality.
  time_t before = time(nullptr);
  channel.WriteLine("now");
  time_t after = time(nullptr);
  channel.Close();
  std::string line = TempWorld::ReadFile(path);
  // 25 characters of stamp plus 5 for "now" and CR LF. The stamp's closing bracket is at index 22,
  // after the opening bracket, 10 characters of date, 3 of separator and 8 of time.
  ASSERT_EQ(line.size(), 25u + 5u);
  EXPECT_EQ(line.substr(22), "]: now\r\n");
  struct tm local = {};
  ASSERT_EQ(sscanf(line.c_str(), "[%d/%d/%d - %d:%d:%d]: ", &local.tm_year, &local.tm_mon, &local.tm_mday,
                   &local.tm_hour, &local.tm_min, &local.tm_sec),
            6);
  // struct tm counts years from 1900 and months from 0, so a stamp of 2024/03 becomes 124 and 2.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  // A negative value lets mktime work out whether daylight saving time applies; a fixed 0 would
  // shift the result by the saving in summer.
  local.tm_isdst = -1;
  time_t stamped = mktime(&local);
  EXPECT_LE(before, stamped);
  EXPECT_GE(after, stamped);
}

TEST_F(LogChannelTest, EachOutputReceivesTheText) {
  // No LOG_FILE and no Open: these three outputs work without a file, and a single call must reach
  // all of them with the same indentation.
  LogChannel channel(LOG_DEBUGGER | LOG_STDOUT | LOG_STDERR | LOG_INDENT);
  channel.indentation = 1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  channel.WriteLine("to all %d", 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\tto all 3\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\tto all 3\n");
  EXPECT_EQ(Debugger(), "\tto all 3\n");
}

// The warning flag moves the debugger output to the system log's warning priority (its
// copy marks it); without an output flag it writes nothing.
TEST_F(LogChannelTest, TheWarningFlagSendsTheDebuggerOutputAsAWarning) {
  struct Case {
    uint32_t flags;
    std::string copy;
  } cases[] = {{LOG_SYSTEM_WARNING, "warning: seen by support\n"},
               {LOG_DEBUGGER, "seen by support\n"},
               {LOG_WARNING, ""}};
  for (const Case& c : cases) {
    // Removed before each case, since the last one expects an empty copy and would otherwise find
    // the text of the case before it.
    remove(debugCopy_.c_str());
    LogChannel(c.flags).WriteLine("seen by %s", "support");
    EXPECT_EQ(Debugger(), c.copy) << c.flags;
  }
}

TEST_F(LogChannelTest, OpenTruncatesOrAppendsByTheAppendFlag) {
  struct Case {
    uint32_t flags;
    std::string expected;
  } cases[] = {{LOG_FILE, "new\r\n"}, {LOG_FILE | LOG_APPEND, "old\nnew\r\n"}};
  for (const Case& c : cases) {
    const std::string path = File("mode.log");
    // Written anew for each case, so both modes start from the same content. Its bare LF survives
    // in the append case, because only text passing through the channel gets CR LF.
    world_.WriteFile(path, "old\n");
    LogChannel channel(c.flags);
    ASSERT_TRUE(channel.Open(path.c_str()));
    EXPECT_EQ(channel.Flags(), c.flags);
    EXPECT_STREQ(channel.Path(), path.c_str());
    channel.WriteLine("new");
    channel.Close();
    // Close clears the path but keeps the flags, including LOG_FILE, as the next check shows.
    EXPECT_STREQ(channel.Path(), "");
    EXPECT_EQ(channel.Flags(), c.flags);
    EXPECT_EQ(TempWorld::ReadFile(path), c.expected);
  }
}

// A log an earlier version left readable to others is closed to them when it is opened
// again, appended to or truncated, and a new one is the user's alone whatever the umask.
TEST_F(LogChannelTest, AnOpenedLogIsTheUsersAlone) {
  struct Case { const char* name; uint32_t flags; int before; const char* expected; };
  const Case cases[] = {
      {"existing 0644 log appended to", LOG_FILE | LOG_APPEND, 0644, "old\nnew\r\n"},
      {"existing 0666 log reopened for each write", LOG_FILE | LOG_APPEND | LOG_REOPEN, 0666, "old\nnew\r\n"},
      {"existing 0644 log truncated", LOG_FILE, 0644, "new\r\n"},
      {"new log under umask 0", LOG_FILE | LOG_APPEND, -1, "new\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = File("ManagerDebug.LOG");
    unlink(path.c_str());
    if (c.before >= 0) {
      world_.WriteFile(path, "old\n");
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.before)), 0);
    }
    const mode_t mask = umask(0);
    LogChannel channel(c.flags);
    const bool opened = channel.Open(path.c_str());
    channel.WriteLine("new");
    channel.Close();
    umask(mask);
    ASSERT_TRUE(opened) << c.name;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    EXPECT_EQ(TempWorld::ReadFile(path), c.expected) << c.name;
  }
}

TEST_F(LogChannelTest, OpenWithoutAPathOrOnAMissingFolderTurnsOnlyFileOutputOff) {
  const std::string good = File("good.log");
  struct Case {
    const char* name;
    std::string path;
    bool usePath;
    bool result;
  } cases[] = {
      {"no path", "", false, true},
      {"missing folder", File("missing/x.log"), true, false},
      {"path too long to keep", File(std::string(300, 'p')), true, false},
  };
  for (const Case& c : cases) {
    remove(debugCopy_.c_str());
    LogChannel channel(LOG_DEBUG_FILE_PRESET);
    // A working file is opened first, so the second Open has to give up a file already in use and
    // not merely fail to gain one.
    ASSERT_TRUE(channel.Open(good.c_str()));
    // A null path is a valid request for no file and returns true; a path that cannot be opened or
    // kept returns false. Both end in the same state.
    EXPECT_EQ(channel.Open(c.usePath ? c.path.c_str() : nullptr), c.result) << c.name;
    // Only the two file flags are cleared, so the debugger output and the stamp of the preset
    // carry on, as the line written below proves.
    EXPECT_EQ(channel.Flags(), LOG_DEBUG_FILE_PRESET & ~uint32_t(LOG_FILE | LOG_REOPEN)) << c.name;
    EXPECT_FALSE(channel.HasFile()) << c.name;
    channel.WriteLine("still here");
    EXPECT_EQ(Unstamped(Debugger()), "<S>still here\n") << c.name;
    EXPECT_FALSE(TempWorld::Exists(c.path)) << c.name;
  }
}

TEST_F(LogChannelTest, LongTextsAreCutAndALineAtTheLimitLosesItsEnd) {
  const std::string path = File("long.log");
  const std::string text(40000, 'x');
  struct Case {
    uint32_t flags;
    bool line;
    size_t expectedSize;
    bool endsWithNewline;
  } cases[] = {
      {LOG_FILE, false, 32766, false},
      {LOG_FILE, true, 32766, false},
      {LOG_FILE | LOG_TIMESTAMP, false, 32767, false},  // 25 + 32766 cut to 32767
  };
  for (const Case& c : cases) {
    LogChannel channel(c.flags);
    ASSERT_TRUE(channel.Open(path.c_str()));
    if (c.line) channel.WriteLine("%s", text.c_str());
    else channel.Write("%s", text.c_str());
    channel.Close();
    std::string written = TempWorld::ReadFile(path);
    EXPECT_EQ(written.size(), c.expectedSize);
    EXPECT_EQ(!written.empty() && written.back() == '\n', c.endsWithNewline);
  }
  LogChannel channel(LOG_FILE);
  ASSERT_TRUE(channel.Open(path.c_str()));
  // The longest text that keeps its line end: 32765 characters and the LF make exactly 32766. The
  // CR is added on top, so the file holds 32767 bytes.
  channel.WriteLine("%s", std::string(32765, 'y').c_str());
  channel.Close();
  EXPECT_EQ(TempWorld::ReadFile(path), std::string(32765, 'y') + "\r\n");
}

TEST_F(LogChannelTest, ReopenRecreatesADeletedFileAndAFailedReopenEndsFileOutput) {
  const std::string folder = File("logs");
  const std::string path = folder + "/ManagerDebug.LOG";
  world_.WriteFile(path, "");
  LogChannel channel(LOG_DEBUG_FILE_PRESET);
  ASSERT_TRUE(channel.Open(path.c_str()));
  channel.WriteLine("first");
  // The name goes away while the channel is in use. Without a reopen, "second" would go to the
  // nameless old file; the new file holding only "second" shows that it was created again.
  ASSERT_EQ(unlink(path.c_str()), 0);
  channel.WriteLine("second");
  EXPECT_EQ(Unstamped(TempWorld::ReadFile(path)), "<S>second\r\n");
  EXPECT_TRUE(channel.HasFile());

  // The folder goes away: the next reopen fails and file output stops, the rest goes on.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // rmdir needs an empty folder, hence the unlink before it.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  // The failure comes to light during this write, which has to reopen the file; no separate call
  // reports it.
  channel.WriteLine("third");
  EXPECT_FALSE(channel.HasFile());
  // Drops the earlier lines from the copy so that only "fourth" is compared.
  remove(debugCopy_.c_str());
  channel.WriteLine("fourth");
  EXPECT_EQ(Unstamped(Debugger()), "<S>fourth\n");
  EXPECT_FALSE(TempWorld::Exists(folder));
}

TEST_F(LogChannelTest, SetFlagsReplacesTheWholeWord) {
  LogChannel channel(LOG_CONTEXT_PRESET);
  // SetFlags returns the word it replaced, so each call checks the one before it; nothing of the
  // preset may remain after the first.
  EXPECT_EQ(channel.SetFlags(LOG_STDOUT), LOG_CONTEXT_PRESET);
  EXPECT_EQ(channel.SetFlags(0), uint32_t(LOG_STDOUT));
  EXPECT_EQ(channel.Flags(), 0u);
}

}  // namespace
