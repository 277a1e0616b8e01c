// Whole runs of the product looked at from outside: no secret reaches any file or the
// debugger output, and two wizards running at once leave each other's files alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "download/digest.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogin = "audit@trevan.example";
constexpr const char* kMarker = "Zq8vMARKERpw41";  // the password: a text found nowhere else
constexpr int kLoginX = 450, kLoginY = 200, kPasswordX = 450, kPasswordY = 230;
constexpr int kEndX = 463, kEndY = 321;

// Every regular file below folder whose bytes contain needle, except the ones skipped.
std::vector<std::string> FilesContaining(const std::string& folder, const std::string& needle,
                                         const std::vector<std::string>& skip) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string path = it->path().string();
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || path == s;
    if (!skipped && TempWorld::ReadFile(path).find(needle) != std::string::npos) found.push_back(path);
  }
  return found;
}

std::string FindReport(const std::string& dataHome) {
  std::error_code ec;
  for (const auto& run : fs::directory_iterator(dataHome + "/_plntmp", ec)) {
    std::string report = run.path().string() + "/demo-installer-report.txt";
    if (TempWorld::Exists(report) && TempWorld::ReadFile(report).find("ended=finished") != std::string::npos)
      return report;
  }
  return "";
}

void Fill(const LauncherRun& run, const std::string& login, const std::string& password) {
  ASSERT_TRUE(run.Click(kLoginX, kLoginY));
  ASSERT_TRUE(run.Type(login));
  ASSERT_TRUE(run.Click(kPasswordX, kPasswordY));
  ASSERT_TRUE(run.Type(password));
}

void LogIn(const LauncherRun& run, const std::string& login, const std::string& password) {
  Fill(run, login, password);
  ASSERT_TRUE(run.Key("Return"));
}

class WholePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_.Start());
    accounts_ = world_.Root() + "/standin-accounts.txt";
    world_.WriteFile(accounts_, std::string(kLogin) + ";" + kMarker +
                                    ";2;77;7,Librairie Trevan,lecteur@trevan.example,0123456789abcdef0123456789abcdef\n" +
                                    "demo@trevan.example;Trevan2026!;2;4242\n");
    std::vector<std::string> args = DemoStandinArgs(world_.ProgramDir(), DemoFilesFolder());
    args.insert(args.end(), {"--accounts", accounts_});
    standin_ = std::make_unique<StandinProcess>(args);
    ASSERT_TRUE(standin_->Ready()) << standin_->Error();
  }

  TempWorld world_;
  Xvfb xvfb_;
  std::string accounts_;
  std::unique_ptr<StandinProcess> standin_;
};

TEST_F(WholePathTest, NoSecretInAnyFileOrTheDebuggerOutputAtDebugLevelTwo) {
  LauncherRun run(world_, world_.ProgramDir());
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=2\r\n");
  std::string debugOutput = world_.Root() + "/debugger-output.txt";
  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5", "PELLANOR_DEBUG_OUTPUT=" + debugOutput})) << run.Error();
  LogIn(run, kLogin, kMarker);
  ASSERT_TRUE(WaitUntil([&] { return !FindReport(world_.DataHome()).empty(); }, 60000));

  const std::string md5 = BufferDigest(kMarker, strlen(kMarker));
  const std::vector<std::string> skip = {accounts_};  // the stand-in's own account file
  auto audit = [&](const char* when) {
    for (const std::string& secret : {std::string(kMarker), md5}) {
      EXPECT_EQ(FilesContaining(world_.Root(), secret, skip), std::vector<std::string>()) << when << ": " << secret;
    }
  };
  audit("while the installer's folder exists");
  ASSERT_TRUE(run.Click(kEndX, kEndY));
  ASSERT_EQ(run.WaitForExit(20000), 0);
  audit("after the wizard closed");

  // The audit looked at real output: the debug log and the debugger copy are there.
  EXPECT_NE(TempWorld::ReadFile(world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG").find("REQUEST:"),
            std::string::npos);
  EXPECT_FALSE(TempWorld::ReadFile(debugOutput).empty());
  EXPECT_NE(TempWorld::ReadFile(world_.DataHome() + "/Pellanor/settings/services.ini").find("lecteur@trevan.example"),
            std::string::npos);
}

TEST_F(WholePathTest, TwoWizardsAtOnceBothFinishAndKeepEachOthersFiles) {
  LauncherRun first(world_, world_.ProgramDir());
  LauncherRun second(world_, world_.ProgramDir());
  ASSERT_TRUE(first.Start({"PELLANOR_DEMO_PACE_MS=5"})) << first.Error();
  ASSERT_TRUE(second.Start({"PELLANOR_DEMO_PACE_MS=5"})) << second.Error();
  // Both open centred; side by side, each gets its own clicks.
  ASSERT_TRUE(first.Xdo({"windowmove", "%W", "0", "0"}));
  ASSERT_TRUE(second.Xdo({"windowmove", "%W", "590", "400"}));
  // The installers' messages go to every wizard on the display (the installer knows no
  // window), so both log in before either installer runs: the first download is slowed.
  StandinFault slowFirstFile;
  slowFirstFile.endpoint = "file";
  slowFirstFile.slowMs = 100;
  slowFirstFile.times = 1;
  ASSERT_TRUE(standin_->SetFault(slowFirstFile));
  Fill(first, kLogin, kMarker);
  Fill(second, "demo@trevan.example", "Trevan2026!");
  ASSERT_TRUE(first.Xdo({"windowfocus", "--sync", "%W"}) && first.Key("Return"));
  ASSERT_TRUE(second.Xdo({"windowfocus", "--sync", "%W"}) && second.Key("Return"));

  auto reports = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& runFolder : fs::directory_iterator(world_.DataHome() + "/_plntmp", ec)) {
      std::string report = runFolder.path().string() + "/demo-installer-report.txt";
      if (TempWorld::ReadFile(report).find("ended=finished") != std::string::npos) ++n;
    }
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return reports() == 2; }, 60000)) << "both installers ran to the end in their own folders";

  // The second closes first; the first run's folder and installer report stay.
  ASSERT_TRUE(second.Click(kEndX, kEndY));
  ASSERT_EQ(second.WaitForExit(20000), 0);
  EXPECT_EQ(reports(), 1);
  EXPECT_TRUE(first.Running());
  ASSERT_TRUE(first.Click(kEndX, kEndY));
  ASSERT_EQ(first.WaitForExit(20000), 0);
  std::error_code ec;
  EXPECT_FALSE(fs::exists(world_.DataHome() + "/_plntmp", ec));
}

}  // namespace
