// The wizard as a screen-reader user meets it: a private session bus and the accessibility
// bus of the desktop (at-spi-bus-launcher, which starts at-spi2-registryd), the real
// launcher against the stand-in, and the Python AT-SPI bindings driving a whole login
// through the accessibility interface alone (tests/app/screen_reader_login.py). Without an
// accessibility bus the wizard publishes nothing and starts as quickly as ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/temp_world.h"

extern char** environ;

namespace {

// A background program whose first line of output is read (a bus's address).
class Daemon {
 public:
  bool Start(const std::vector<std::string>& args, bool readLine) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its own process group, so whatever it starts (the accessibility bus, the registry)
    // goes with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    int rc = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = 0;
      close(fds[0]);
      return false;
    }
    if (readLine) {
      char c;
      while (read(fds[0], &c, 1) == 1 && c != '\n') line_ += c;
    }
    close(fds[0]);
    return !readLine || !line_.empty();
  }
  ~Daemon() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Line() const { return line_; }

 private:
  pid_t pid_ = 0;
  std::string line_;
};

// The Python with the AT-SPI bindings: the one on PATH, else the system's own.
std::string PythonWithAtspi() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    int rc = -1;
    RunCapture({python, "-c", "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"}, &rc);
    if (rc == 0) return python;
  }
  return "";
}

// The names on the session bus (dbus-send's reply, one quoted name a line).
std::string BusNames() {
  std::string reply = RunCapture({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
  std::string names;
  for (size_t at = reply.find("string \""); at != std::string::npos; at = reply.find("string \"", at + 1))
    names += reply.substr(at + 8, reply.find('"', at + 8) - at - 8) + "\n";
  return names;
}

// A session bus but no accessibility bus: the wizard asks once whether one runs, starts
// none, stays on no bus, and comes up as it always does.
class ScreenReaderAbsentTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(session_.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, true));
    setenv("DBUS_SESSION_BUS_ADDRESS", session_.Line().c_str(), 1);
  }
  void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
  Daemon session_;
};

TEST_F(ScreenReaderAbsentTest, NothingIsPublishedWithoutAnAccessibilityBus) {
  const std::string before = BusNames();
  ASSERT_FALSE(before.empty());
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  // Painted and idle: whatever it asked the bus is over, and it holds no connection.
  WaitUntil([] { return false; }, 500);
  // (dbus-send itself is the one connection each time, under a new name.)
  const std::string after = BusNames();
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n')) << after;
  EXPECT_EQ(after.find("org.a11y.Bus"), std::string::npos);
  EXPECT_TRUE(run_->Running());
}

// No session bus and no bus on the root window: the accessibility module and what it
// brings (ATK, the bridge, D-Bus and with it libsystemd) are never loaded.
class ScreenReaderNoBusTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DemoWizardTest::SetUp();
  }
};

TEST_F(ScreenReaderNoBusTest, NothingOfTheAccessibilityModuleIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  // Painted and idle: the accessibility bus would have been looked for by now.
  WaitUntil([] { return false; }, 300);
  const std::string maps = TempWorld::ReadFile("/proc/" + std::to_string(run_->Pid()) + "/maps");
  ASSERT_NE(maps.find("pellanor-launcher"), std::string::npos);
  for (const char* library : {"pellanor-accessibility.so", "libatk-1.0", "libatk-bridge", "libdbus-1", "libsystemd"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  EXPECT_TRUE(run_->Running());
}

class ScreenReaderTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    python_ = PythonWithAtspi();
    ASSERT_FALSE(python_.empty()) << "no python3 with gi's Atspi (scripts/install-deps installs python3-gi and "
                                     "gir1.2-atspi-2.0)";
    ASSERT_NE(std::string(AT_SPI_BUS_LAUNCHER), "") << "at-spi-bus-launcher not found (package at-spi2-core)";
    ASSERT_TRUE(session_.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, true))
        << "dbus-daemon did not start (package dbus)";
    setenv("DBUS_SESSION_BUS_ADDRESS", session_.Line().c_str(), 1);
    ASSERT_TRUE(accessibility_.Start({AT_SPI_BUS_LAUNCHER, "--launch-immediately"}, false));
    // The accessibility bus answers once the launcher has taken its name.
    ASSERT_TRUE(WaitUntil(
        [] {
          int rc = -1;
          std::string owner = RunCapture({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                          "string:org.a11y.Bus"},
                                         &rc, 2000);
          return rc == 0 && owner.find("boolean true") != std::string::npos;
        },
        10000));
  }
  void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

  std::string python_;
  Daemon session_, accessibility_;
};

TEST_F(ScreenReaderTest, AWholeLoginThroughTheAccessibilityBusAlone) {
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  int rc = -1;
  std::string said = RunCapture({python_, LAUNCHER_SOURCE_DIR "/tests/app/screen_reader_login.py", kDemoLogin,
                                 kDemoPassword},
                                &rc, 120000);
  EXPECT_EQ(rc, 0) << said;
  EXPECT_NE(said.find("alert: \"Erreur d'identification : login ou mot de passe incorrect\""), std::string::npos)
      << said;
  EXPECT_NE(said.find("closed"), std::string::npos) << said;
  EXPECT_EQ(run_->WaitForExit(20000), 0);
  // Both logins reached the service: the wrong password and the right one.
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 2u);
  std::cout << said;
}

}  // namespace
