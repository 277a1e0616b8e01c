// The whole path as a customer takes it: the real launcher under a virtual X server,
// driven by real input, against the stand-in service and the signed demo installer.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

// The red message line: under the login fields, or in the body of the Install page when
// the installer could not be used.
struct Area {
  int left, top, right, bottom;
};
constexpr Area kLoginMessage{175, 260, 575, 300};
constexpr Area kInstallFailureMessage{175, 130, 575, 290};

// Counts pure-red pixels of the message line in the window, read back from the X server.
int RedPixelsOfMessageLine(const std::string& windowId, const Area& area = kLoginMessage) {
  std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(nullptr), XCloseDisplay);
  if (!d) return -1;
  Window w = std::stoul(windowId);
  XImage* image = XGetImage(d.get(), w, area.left, area.top, area.right - area.left, area.bottom - area.top,
                            AllPlanes, ZPixmap);
  if (!image) return -1;
  int red = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 180 && g < 90 && b < 90) ++red;
    }
  XDestroyImage(image);
  return red;
}

class EndToEndTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartLauncher();
  }

  std::string ServedInstaller() const { return files_ + "/" + kDemoInstaller; }

  bool Requested(const std::string& script) const { return standin_->RequestCount(script) > 0; }
};

TEST_F(EndToEndTest, DemoAccountInstallsAndEndClosesTheWizard) {
  ASSERT_NO_FATAL_FAILURE(LogIn(*run_, kDemoLogin, kDemoPassword));

  // The installer was downloaded, verified and started with the account; it plays its
  // messages to the end.
  std::string report;
  ASSERT_TRUE(WaitUntil([&] { return !(report = FindInstallerReport(world_.DataHome(), true)).empty(); }, 60000))
      << "no finished installer report";
  std::string text = TempWorld::ReadFile(report);
  EXPECT_NE(text.find("bshopid=2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mode=pln\n"), std::string::npos);
  EXPECT_NE(text.find(std::string("modeid=") + kDemoLogin + "\n"), std::string::npos);
  EXPECT_NE(text.find("modepw_length=11\n"), std::string::npos);
  EXPECT_NE(text.find("path=" + world_.ProgramDir() + "pellanor-launcher\n"), std::string::npos);
  EXPECT_NE(text.find("pver=1.0\n"), std::string::npos);
  EXPECT_NE(text.find("saveaccount=yes\n"), std::string::npos);
  EXPECT_EQ(text.find("unknown="), std::string::npos);

  // The handed-over account was stored.
  std::string services = TempWorld::ReadFile(world_.DataHome() + "/Pellanor/settings/services.ini");
  EXPECT_NE(services.find("Login=lecteur@trevan.example"), std::string::npos) << services;

  // End: broadcasts "PellanorReaderQuit" (a listener sees it) and closes the wizard.
  std::string heard;
  std::thread listener([&] {
    heard = RunCapture({NotifyProgramPath(), "--listen", "PellanorReaderQuit", "--count", "1", "--timeout", "20"});
  });
  // The listener's window must exist before the click, or the broadcast misses it.
  EXPECT_TRUE(WaitUntil([&] { return !RunCapture({"xdotool", "search", "--name", "^pellanor-notify$"}).empty(); }, 5000));
  ASSERT_TRUE(run_->Click(kEndX, kEndY));
  EXPECT_EQ(run_->WaitForExit(20000), 0);
  listener.join();
  EXPECT_NE(heard.find("PellanorReaderQuit"), std::string::npos) << heard;

  // The run's temporary folder went with it.
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(world_.DataHome() + "/_plntmp", ec) || fs::is_empty(world_.DataHome() + "/_plntmp", ec));
}

TEST_F(EndToEndTest, RefusedLoginsShowTheMessageLineAndDownloadNothing) {
  struct Case {
    const char* login;
    const char* password;
    const char* lastScript;  // the last request the refusal needs
  } cases[] = {
      {kDemoLogin, "wrong password", "DRM-C-REQLOGIN"},
      {"nobody@trevan.example", kDemoPassword, "SWI-C-CHECKFLAGS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    standin_->ClearRequests();
    // Clear the fields of the previous attempt.
    for (auto [x, y] : {std::pair{kLoginX, kLoginY}, std::pair{kPasswordX, kPasswordY}}) {
      run_->Click(x, y);
      run_->Key("ctrl+a");
      run_->Key("BackSpace");
    }
    ASSERT_NO_FATAL_FAILURE(LogIn(*run_, c.login, c.password));
    EXPECT_TRUE(WaitUntil([&] { return Requested(c.lastScript); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return RedPixelsOfMessageLine(run_->Window()) > 50; }, 10000));
    EXPECT_FALSE(Requested("UPD-C-REQFILE"));
    EXPECT_TRUE(run_->Running());
    EXPECT_EQ(FindInstallerReport(world_.DataHome()), "");
  }
}

// The signed file's parts: content, then the signature, then the 12-byte descriptor whose
// last four bytes give the signature length, then the 28-byte marker.
constexpr size_t kMarkerBytes = 28, kDescriptorBytes = 12;

size_t SignatureLength(const std::string& signedFile) {
  size_t at = signedFile.size() - kMarkerBytes - 4;
  size_t n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(signedFile[at + i]);
  return n;
}

std::string ContentOf(const std::string& signedFile) {
  return signedFile.substr(0, signedFile.size() - kMarkerBytes - kDescriptorBytes - SignatureLength(signedFile));
}

TEST_F(EndToEndTest, AnInstallerThatIsNotAuthenticNeverRuns) {
  const std::string unsignedProgram = LAUNCHER_BINARY_DIR "/tools/demo_installer/pellanor-demo-installer";
  const std::string good = TempWorld::ReadFile(ServedInstaller());
  const std::string scratch = world_.Root() + "/scratch";
  struct Case {
    const char* name;
    std::function<std::string()> make;
  } cases[] = {
      {"unsigned", [&] { return TempWorld::ReadFile(unsignedProgram); }},
      {"flipped content byte", [&] { std::string f = good; f[4096] ^= 0x01; return f; }},
      {"wrong publisher", [&] { return SignWithDemoCertificate("wrong-name", unsignedProgram, scratch); }},
      {"self-signed with the right name", [&] { return SignWithDemoCertificate("self-signed", unsignedProgram, scratch); }},
      {"right CA without code signing", [&] { return SignWithDemoCertificate("no-codesign", unsignedProgram, scratch); }},
      {"expired certificate", [&] { return SignWithDemoCertificate("expired", unsignedProgram, scratch); }},
      {"truncated trailer", [&] { return good.substr(0, good.size() - 10); }},
      {"signature longer than the file",
       [&] {
         std::string f = good;
         size_t at = f.size() - kMarkerBytes - 4;
         f[at] = '\x7f';
         return f;
       }},
      {"signature grafted from another file",
       [&] {
         world_.WriteFile("other.bin", "another program entirely\n");
         std::string other = SignWithDemoCertificate("publisher", world_.Root() + "/other.bin", scratch);
         return ContentOf(good) + other.substr(ContentOf(other).size());
       }},
  };
  // The debug log says why each file was rejected.
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=1\r\n");
  const std::string debugLog = world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG";
  size_t rejections = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.WriteFile(ServedInstaller(), c.make());
    StartLauncher();
    standin_->ClearRequests();
    ASSERT_NO_FATAL_FAILURE(LogIn(*run_, kDemoLogin, kDemoPassword));
    EXPECT_TRUE(WaitUntil([&] { return Requested("UPD-C-REQFILE"); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return RedPixelsOfMessageLine(run_->Window(), kInstallFailureMessage) > 50; }, 10000));
    // Nothing ran, and the rejected file is gone from the run's folder.
    EXPECT_EQ(FindInstallerReport(world_.DataHome()), "");
    std::error_code ec;
    for (const auto& runFolder : fs::directory_iterator(world_.DataHome() + "/_plntmp", ec))
      EXPECT_FALSE(fs::exists(runFolder.path() / "_launcher_PellanorAutoInstall.exe"));
    EXPECT_TRUE(run_->Running());
    std::string log = TempWorld::ReadFile(debugLog);
    size_t count = 0;
    for (size_t at = log.find("Installer rejected: "); at != std::string::npos; at = log.find("Installer rejected: ", at + 1))
      ++count;
    EXPECT_EQ(count, ++rejections) << log.substr(log.rfind("Installer rejected") == std::string::npos ? 0 : log.rfind("Installer rejected"));
  }
}

// A file that does not match the digest its reply announces is a failed download: the
// Install page says so and nothing is started.
TEST_F(EndToEndTest, AWrongInstallerDigestStartsNothing) {
  StandinFault wrongDigest;
  wrongDigest.endpoint = "file";
  wrongDigest.wrongDigest = true;
  ASSERT_TRUE(standin_->SetFault(wrongDigest));
  ASSERT_NO_FATAL_FAILURE(LogIn(*run_, kDemoLogin, kDemoPassword));
  EXPECT_TRUE(WaitUntil([&] { return Requested("UPD-C-REQFILE"); }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return RedPixelsOfMessageLine(run_->Window(), kInstallFailureMessage) > 50; }, 10000));
  EXPECT_EQ(FindInstallerReport(world_.DataHome()), "");
  EXPECT_TRUE(run_->Running());
}

// The first child of a process, found through /proc; 0 when it has none.
pid_t ChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold blanks, so read after its ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
      return static_cast<pid_t>(std::stoi(name));
  }
  return 0;
}

// The session's end (log-out, shutdown, a closed terminal) ends the wizard as its Close
// does: the exit is a clean one, the run's folder and the verified copy are removed, and
// an installer that runs is left to finish or to the session.
TEST_F(EndToEndTest, TheSessionsEndClosesTheWizardCleanlyAndLeavesTheInstallerRunning) {
  struct Case {
    const char* name;
    int signal;
    bool loggedIn;
  } cases[] = {{"SIGTERM while the installer runs", SIGTERM, true}, {"SIGHUP on the login page", SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLauncher({"PELLANOR_DEMO_PACE_MS=1000"});
    pid_t installer = 0;
    if (c.loggedIn) {
      ASSERT_NO_FATAL_FAILURE(LogIn(*run_, kDemoLogin, kDemoPassword));
      ASSERT_TRUE(WaitUntil([&] { return !FindInstallerReport(world_.DataHome()).empty(); }, 30000));
      installer = ChildOf(run_->Pid());
      ASSERT_NE(installer, 0);
    }
    ASSERT_EQ(kill(run_->Pid(), c.signal), 0);
    EXPECT_EQ(run_->WaitForExit(20000), 0);
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(world_.DataHome() + "/_plntmp", ec) || fs::is_empty(world_.DataHome() + "/_plntmp", ec));
    if (installer) {
      EXPECT_EQ(kill(installer, 0), 0) << "the installer was ended with the wizard";
      kill(installer, SIGKILL);
    }
  }
}

}  // namespace
