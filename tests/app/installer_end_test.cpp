// The installer's end as the wizard notices it, with the real authentication step against
// the stand-in service and signed installers that end in every way a customer's machine
// has seen: at once with or without an error, killed, unable to load a library, half-way
// through its messages, or after its report.
#include "testkit/demo_dialog.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "app/format_text.h"
#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/screenshot.h"
#include "testkit/standin_process.h"

namespace fs = std::filesystem;

namespace {

enum class Program { Script, MissingLibrary, DemoInstaller };

struct EndCase {
  const char* name;
  Program program;
  const char* script;  // the body after "#!/bin/sh"; "NOTIFY" stands for the notify tool
  int code;            // the exit code the page names; -1: the page is the finished one
  int lastPercent;     // the installer's progress the wizard followed before the end
};

const EndCase kEnds[] = {
    {"exits 0 at once", Program::Script, "exit 0\n", 0, 0},
    {"exits 3 at once", Program::Script, "exit 3\n", 3, 0},
    {"killed by a signal", Program::Script, "kill -KILL $$\n", 128 + SIGKILL, 0},
    {"a library is missing", Program::MissingLibrary, nullptr, 127, 0},
    {"exits after half the messages", Program::Script,
     "NOTIFY dim-installingpellanor\nNOTIFY dim-updatedownload 50 100\nexit 0\n", 0, 50},
    {"normal run", Program::DemoInstaller, nullptr, -1, 0},
};

class InstallerEndTest : public DemoDialogTest {
 protected:
  void SetUp() override {
    DemoDialogTest::SetUp();
    if (IsSkipped()) return;
    setenv("PELLANOR_DEMO_PACE_MS", "1", 1);
  }
  void TearDown() override {
    unsetenv("PELLANOR_DEMO_PACE_MS");
    standin.reset();
    DemoDialogTest::TearDown();
  }

  // The stand-in serves the case's installer, signed by the publisher.
  void Serve(const EndCase& c) {
    standin.reset();
    const std::string served = files + "/" + kDemoInstaller;
    fs::remove(served);
    if (c.program == Program::DemoInstaller) {
      fs::copy_file(DemoFilesFolder() + "/" + kDemoInstaller, served);
    } else {
      std::string unsigned_ = env->world.Root() + "/installer";
      fs::remove(unsigned_);
      if (c.program == Program::MissingLibrary) {
        fs::copy_file(MISSING_LIBRARY_PROBE, unsigned_);
      } else {
        std::string body = c.script, notify = NotifyProgramPath();
        for (size_t at; (at = body.find("NOTIFY")) != std::string::npos;) body.replace(at, 6, notify);
        env->world.WriteFile(unsigned_, "#!/bin/sh\n" + body);
      }
      SignWithDemoCertificate("publisher", unsigned_, served);
    }
    ASSERT_NO_FATAL_FAILURE(StartStandin());
  }
};

// Gone from the process table: ended and collected, no zombie left.
bool Collected(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

TEST_F(InstallerEndTest, EveryEndIsNoticedAndTheChildCollected) {
  const char* shots = getenv("PELLANOR_TEST_SHOTS");  // a folder to keep the screens in
  for (const EndCase& c : kEnds) {
    SCOPED_TRACE(c.name);
    Serve(c);
    CLauncher2Dlg d;
    ASSERT_TRUE(ShowAndPaint(d));
    d.SetItemText(IDC_EDIT_LOGIN, kDemoLogin);
    d.SetItemText(IDC_EDIT_PASSWORD, kDemoPassword);
    d.OnOK();
    const int pid = d.Installer().Process().Pid();
    ASSERT_GT(pid, 0) << "the installer did not start: " << d.Message();

    // Followed from the event loop alone: nothing but its own wait runs here.
    ASSERT_TRUE(WaitFor([&] { return !d.Installer().Followed(); }, Pump, 20000));
    Settle();
    EXPECT_TRUE(Collected(pid)) << "pid " << pid;
    EXPECT_EQ(0, d.Installer().Process().Pid());
    if (c.code < 0) {
      EXPECT_EQ(std::string(Tr("IDS_INSTALLFINISHED")), d.Title());
      EXPECT_FALSE(d.MessageShown()) << d.Message();
      EXPECT_TRUE(d.IsItemEnabled(IDC_BTN_END));
    } else {
      EXPECT_EQ(std::string(Tr("IDS_INSTALL_FAILED")), d.Title());
      EXPECT_TRUE(d.MessageShown());
      EXPECT_EQ(FormatText(Tr("IDS_INSTALLER_STOPPED"), c.code), d.Message());
      EXPECT_EQ(3, d.Page());  // Previous leads back to the login page
      EXPECT_TRUE(d.IsItemVisible(IDC_BTN_PREV));
      EXPECT_TRUE(d.IsItemEnabled(IDC_BTN_PREV));
      EXPECT_FALSE(d.IsItemVisible(IDC_BTN_END));
      EXPECT_FALSE(d.IsItemVisible(IDC_PROGRESS));
      EXPECT_EQ(c.lastPercent, d.Installer().Progress().lastPercent);
    }
    if (shots) {
      Screenshot shot;
      std::string name = std::string("installer-end-") + c.name;
      for (char& ch : name) if (ch == ' ') ch = '-';
      if (shot.Capture(xvfb->DisplayName().c_str())) shot.WritePng(std::string(shots) + "/" + name + ".png");
    }
  }
}

// Previous on the failure page leads back to a login that can start the installer again.
TEST_F(InstallerEndTest, PreviousAfterAnEarlyEndOffersAnotherLogin) {
  Serve(kEnds[1]);
  CLauncher2Dlg d;
  ASSERT_TRUE(ShowAndPaint(d));
  d.SetItemText(IDC_EDIT_LOGIN, kDemoLogin);
  d.SetItemText(IDC_EDIT_PASSWORD, kDemoPassword);
  d.OnOK();
  ASSERT_TRUE(WaitFor([&] { return d.MessageShown() && !d.Installer().Followed(); }, Pump, 20000));
  d.GoToPreviousPage();
  Settle();
  EXPECT_EQ(2, d.Page());
  EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
  d.SetItemText(IDC_EDIT_PASSWORD, kDemoPassword);
  d.OnOK();
  EXPECT_GT(d.Installer().Process().Pid(), 0) << "the second attempt started nothing";
  ASSERT_TRUE(WaitFor([&] { return !d.Installer().Followed(); }, Pump, 20000));
  EXPECT_EQ(FormatText(Tr("IDS_INSTALLER_STOPPED"), 3), d.Message());
}

}  // namespace
