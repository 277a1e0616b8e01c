// Whole runs of the product looked at from outside: no secret reaches any file or the
// debugger output, and two wizards running at once leave each other's files alone.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "download/digest.h"
#include "platform/memory_file_system.h"
#include "testkit/demo_service.h"
#include "testkit/file_modes.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogin = "audit@trevan.example";
constexpr const char* kMarker = "Zq8vMARKERpw41";  // the password: a text found nowhere else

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

class WholePathTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    accounts_ = world_.Root() + "/standin-accounts.txt";
    world_.WriteFile(accounts_, std::string(kLogin) + ";" + kMarker +
                                    ";2;77;7,Librairie Trevan,lecteur@trevan.example,0123456789abcdef0123456789abcdef\n" +
                                    "demo@trevan.example;Trevan2026!;2;4242\n");
    standinArgs_ = {"--accounts", accounts_};
    DemoWizardTest::SetUp();
  }

  std::string accounts_;
};

TEST_F(WholePathTest, NoSecretInAnyFileOrTheDebuggerOutputAtDebugLevelTwo) {
  LauncherRun run(world_, world_.ProgramDir());
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=2\r\n");
  std::string debugOutput = world_.Root() + "/debugger-output.txt";
  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5", "PELLANOR_DEBUG_OUTPUT=" + debugOutput})) << run.Error();
  ASSERT_NO_FATAL_FAILURE(LogIn(run, kLogin, kMarker));
  ASSERT_TRUE(WaitUntil([&] { return !FindInstallerReport(world_.DataHome(), true).empty(); }, 60000));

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

// The same user in two desktop sessions (two displays): one wizard in each, sharing the
// user's data folder.
TEST_F(WholePathTest, TwoWizardsAtOnceBothFinishAndKeepEachOthersFiles) {
  const std::string firstDisplay = getenv("DISPLAY");
  Xvfb otherSession;
  ASSERT_TRUE(otherSession.Start());
  setenv("DISPLAY", firstDisplay.c_str(), 1);  // Start made the new server this process's
  LauncherRun first(world_, world_.ProgramDir());
  LauncherRun second(world_, LauncherRun::Installed{world_.ProgramDir() + "pellanor-launcher"});
  second.UseDisplay(otherSession.DisplayName());
  ASSERT_TRUE(first.Start({"PELLANOR_DEMO_PACE_MS=5"})) << first.Error();
  ASSERT_TRUE(second.Start({"PELLANOR_DEMO_PACE_MS=5"})) << second.Error();
  // Both log in before either installer runs: the first download is slowed.
  StandinFault slowFirstFile;
  slowFirstFile.endpoint = "file";
  slowFirstFile.slowMs = 100;
  slowFirstFile.times = 1;
  ASSERT_TRUE(standin_->SetFault(slowFirstFile));
  ASSERT_NO_FATAL_FAILURE(FillLogin(first, kLogin, kMarker));
  ASSERT_NO_FATAL_FAILURE(FillLogin(second, kDemoLogin, kDemoPassword));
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

// The "Max core file size" line of a running process's limits.
std::string CoreLimitOf(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);)
    if (line.rfind("Max core file size", 0) == 0) return line;
  return "";
}

// Started under an umask that opens everything and with core dumps allowed, as a careless
// session might have it: the wizard still keeps its folders, files and memory to itself.
TEST_F(WholePathTest, UnderAnOpenUmaskFoldersFilesAndCoreStayPrivate) {
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=2\r\n");
  LauncherRun run(world_, world_.ProgramDir());
  rlimit saved;
  getrlimit(RLIMIT_CORE, &saved);
  rlimit allowed = {saved.rlim_max, saved.rlim_max};
  setrlimit(RLIMIT_CORE, &allowed);
  const mode_t savedMask = umask(0);
  const bool started = run.Start({"PELLANOR_DEMO_PACE_MS=5"});
  umask(savedMask);
  setrlimit(RLIMIT_CORE, &saved);
  ASSERT_TRUE(started) << run.Error();

  std::string coreLimit = CoreLimitOf(run.Pid());
  EXPECT_NE(coreLimit.find(" 0                    0 "), std::string::npos) << coreLimit;
  ASSERT_NO_FATAL_FAILURE(LogIn(run, kLogin, kMarker));
  std::string report;
  ASSERT_TRUE(WaitUntil([&] { return !(report = FindInstallerReport(world_.DataHome(), true)).empty(); }, 60000));

  const std::string runFolder = report.substr(0, report.rfind('/'));
  EXPECT_EQ(ModeOf(world_.DataHome() + "/_plntmp"), 0700u);
  EXPECT_EQ(ModeOf(runFolder), 0700u);
  EXPECT_EQ(ModeOf(runFolder + "/.lock"), 0600u);
  // On a memory file system the sealed image is the installer's only copy: no file at all.
  if (OnMemoryFileSystem(runFolder))
    EXPECT_FALSE(fs::exists(runFolder + "/_launcher_PellanorAutoInstall.exe"));
  else
    EXPECT_EQ(ModeOf(runFolder + "/_launcher_PellanorAutoInstall.exe"), 0600u);
  const std::string debugLog = world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG";
  EXPECT_EQ(ModeOf(debugLog), 0600u);
  const std::string log = TempWorld::ReadFile(debugLog);
  EXPECT_NE(log.find("REQUEST:"), std::string::npos);
  for (const char* field : {"p1=", "p2=", "p3="}) EXPECT_EQ(log.find(field), std::string::npos) << field;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(world_.DataHome() + "/pellanor/logs", ec))
    EXPECT_EQ(ModeOf(e.path().string()), 0600u) << e.path();

  ASSERT_TRUE(run.Click(kEndX, kEndY));
  ASSERT_EQ(run.WaitForExit(20000), 0);
}

// A temporary folder left open to everyone (by an earlier version under umask 000) in which
// another user planted the coming run folders, each with a link at the installer's partial
// name: the wizard refuses the folder, the download fails with its message, nothing is
// written or removed through the planted links, and no installer runs.
// With the run folders on a memory file system the installer exists once: as the sealed
// image that runs, never also as a file in its folder.
TEST_F(WholePathTest, OnAMemoryFileSystemTheSealedImageIsTheOnlyCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a memory file system needs root";
  const std::string runFolders = world_.DataHome() + "/_plntmp";
  fs::create_directories(runFolders);
  if (mount("tmpfs", runFolders.c_str(), "tmpfs", 0, "size=64m,mode=0700") != 0)
    GTEST_SKIP() << "no memory file system can be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{runFolders};
  ASSERT_TRUE(OnMemoryFileSystem(runFolders));
  LauncherRun run(world_, world_.ProgramDir());
  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5"})) << run.Error();
  ASSERT_NO_FATAL_FAILURE(LogIn(run, kLogin, kMarker));
  std::string report;
  ASSERT_TRUE(WaitUntil([&] { return !(report = FindInstallerReport(world_.DataHome(), true)).empty(); }, 60000));
  const std::string runFolder = report.substr(0, report.rfind('/'));
  EXPECT_FALSE(fs::exists(runFolder + "/_launcher_PellanorAutoInstall.exe"));
  EXPECT_FALSE(fs::exists(runFolder + "/_launcher_PellanorAutoInstall.exe.partial"));
  ASSERT_TRUE(run.Click(kEndX, kEndY));
  EXPECT_EQ(run.WaitForExit(20000), 0);
}

TEST_F(WholePathTest, ASharedTemporaryFolderIsRefusedAndTheDownloadFails) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root (setpriv to uid 65534)";
  int rc = -1;
  RunCapture({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}, &rc);
  if (rc != 0) GTEST_SKIP() << "setpriv cannot switch to uid 65534 here";
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=1\r\n");
  LauncherRun run(world_, world_.ProgramDir());
  const std::string document = world_.Root() + "/document.txt";
  world_.WriteFile(document, "the customer's document");
  const std::string root = world_.DataHome() + "/_plntmp";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  chmod(root.c_str(), 0777);
  for (std::string p = world_.DataHome(); p.size() >= world_.Root().size(); p = p.substr(0, p.rfind('/')))
    chmod(p.c_str(), 0711);  // the other user reaches the folder
  std::string script;
  const long long now = std::time(nullptr);
  for (long long second = now; second < now + 120; ++second) {
    const std::string folder = root + "/" + std::to_string(second);
    script += "mkdir -m 0777 '" + folder + "' && ln -s '" + document + "' '" + folder +
              "/_launcher_PellanorAutoInstall.exe.partial' && ";
  }
  RunCapture({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", script + "true"}, &rc);
  ASSERT_EQ(rc, 0);

  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5"})) << run.Error();
  ASSERT_NO_FATAL_FAILURE(LogIn(run, kLogin, kMarker));
  const std::string debugLog = world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG";
  ASSERT_TRUE(WaitUntil(
      [&] { return TempWorld::ReadFile(debugLog).find("temporary folder refused") != std::string::npos; }, 30000))
      << TempWorld::ReadFile(debugLog);
  EXPECT_NE(TempWorld::ReadFile(debugLog).find("writable by group or others"), std::string::npos);
  const std::vector<std::string> requests = standin_->Requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.find("UPD-C-REQFILE") != std::string::npos; }),
            0)
      << "nothing was downloaded";
  ASSERT_TRUE(run.Key("Escape"));
  run.WaitForExit(20000);
  EXPECT_EQ(TempWorld::ReadFile(document), "the customer's document");
  EXPECT_TRUE(FindInstallerReport(world_.DataHome(), true).empty()) << "no installer ran";
  // The clean-up at exit left the shared folder and everything in it alone.
  struct stat st;
  const std::string planted = root + "/" + std::to_string(now) + "/_launcher_PellanorAutoInstall.exe.partial";
  EXPECT_EQ(lstat(planted.c_str(), &st), 0);
}

}  // namespace
