#include "config/service_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "build_config.h"
#include "config/folder_layout.h"
#include "testkit/temp_world.h"

namespace {

// Gives the layout a throw-away program folder holding the given launcher.ini.
struct ProgramWorld {
  TempWorld world;
  // Its initialiser runs before the constructor body, so it captures the old folder before that is
  // overwritten.
  std::string savedFolder = Layout().ProgramFolder;
  explicit ProgramWorld(const char* launcherIni) {
    Layout().ProgramFolder = world.ProgramDir();
    // Null leaves the folder without a launcher.ini, while an empty string would create an empty
    // one.
    if (launcherIni) world.WriteFile(world.ProgramDir() + "launcher.ini", launcherIni);
  }
  ~ProgramWorld() { Layout().ProgramFolder = savedFolder; }
};

TEST(ServiceSettings, BuildTimeDefaultsWithoutLauncherIni) {
  ProgramWorld w(nullptr);
  ServiceSettings s = LoadServiceSettings();
  EXPECT_EQ(s.switchHost, LAUNCHER_DEFAULT_SWITCH_HOST);
  EXPECT_EQ(s.switchHostPattern, LAUNCHER_DEFAULT_SWITCH_HOST_PATTERN);
  EXPECT_EQ(s.logisticsHost, LAUNCHER_DEFAULT_LOGISTICS_HOST);
  EXPECT_EQ(s.updateHost, LAUNCHER_DEFAULT_UPDATE_HOST);
  EXPECT_EQ(s.publicKey, LAUNCHER_DEFAULT_PUBLIC_KEY);
  EXPECT_EQ(s.publisher, LAUNCHER_DEFAULT_PUBLISHER);
  EXPECT_EQ(s.loginKey, "");
  EXPECT_EQ(s.loginIV, "");
  EXPECT_EQ(s.trustAnchors, "");  // the anchors compiled in
  EXPECT_EQ(s.timeoutMs, 60000);
}

TEST(ServiceSettings, LauncherIniOverridesEachKey) {
  // The section and the first key are in lower case here and in mixed case in other tests, as
  // names match in either form.
  ProgramWorld w(
      "[Launcher]\r\nshopId=12\r\n"
      "[service]\r\n"
      "switchhost=127.0.0.1\r\n"
      "SwitchHostPattern=sw%d.test\r\n"
      "LogisticsHost=log.test\r\n"
      "UpdateHost=upd.test\r\n"
      "PublicKey=C0FFEE\r\n"
      "LoginKey=0123456789abcdef\r\n"
      "LoginIV=fedcba9876543210\r\n"
      "Publisher=Test Publisher\r\n"
      "TrustAnchors=certs/ca.pem\r\n"
      "TimeoutMs=1500\r\n");
  ServiceSettings s = LoadServiceSettings();
  EXPECT_EQ(s.switchHost, "127.0.0.1");
  EXPECT_EQ(s.switchHostPattern, "sw%d.test");
  EXPECT_EQ(s.logisticsHost, "log.test");
  EXPECT_EQ(s.updateHost, "upd.test");
  EXPECT_EQ(s.publicKey, "C0FFEE");
  EXPECT_EQ(s.loginKey, "0123456789abcdef");
  EXPECT_EQ(s.loginIV, "fedcba9876543210");
  EXPECT_EQ(s.publisher, "Test Publisher");
  // A relative path is taken from the program folder; the next test shows an absolute one being
  // kept as it is.
  EXPECT_EQ(s.trustAnchors, w.world.ProgramDir() + "certs/ca.pem");
  EXPECT_EQ(s.timeoutMs, 1500);
}

TEST(ServiceSettings, UnusableValuesFallBack) {
  struct Case {
    const char* lines;
    std::string loginKey, trustAnchors;
    int timeoutMs;
  };
  // Login keys of 5 and 17 characters are dropped whole, not padded or cut; the one accepted above
  // has 16. A timeout of zero, below zero or without digits gives the default 60000, while a
  // positive one is moved to the nearest limit: 99 becomes 100 and 600001 becomes 600000.
  const Case cases[] = {
      {"LoginKey=short\r\nTimeoutMs=0\r\n", "", "", 60000},
      {"LoginKey=0123456789abcdefX\r\nTimeoutMs=-5\r\n", "", "", 60000},
      {"TrustAnchors=/etc/pellanor/ca.pem\r\nTimeoutMs=abc\r\n", "", "/etc/pellanor/ca.pem", 60000},
      // Held between a tenth of a second and ten minutes before any arithmetic is done with it.
      {"TimeoutMs=2147483647\r\n", "", "", 600000},
      {"TimeoutMs=600001\r\n", "", "", 600000},
      {"TimeoutMs=600000\r\n", "", "", 600000},
      {"TimeoutMs=100\r\n", "", "", 100},
      {"TimeoutMs=99\r\n", "", "", 100},
      {"TimeoutMs=1\r\n", "", "", 100},
  };
  for (const Case& c : cases) {
    // The joined string is a temporary that lasts until the constructor returns, by which time its
    // text is on disk.
    ProgramWorld w((std::string("[Service]\r\n") + c.lines).c_str());
    ServiceSettings s = LoadServiceSettings();
    EXPECT_EQ(s.loginKey, c.loginKey) << c.lines;
    EXPECT_EQ(s.trustAnchors, c.trustAnchors) << c.lines;
    EXPECT_EQ(s.timeoutMs, c.timeoutMs) << c.lines;
  }
}

TEST(ServiceSettings, NumberedSwitchHostNeverUsesThePatternAsAFormat) {
  struct Case {
    const char* pattern;
    int n;
    std::string expected;
  };
  // The first %d takes the number and a later one is copied, so s%d-%d with 12 gives s12-%d. A
  // doubled percent sign becomes one, while %s and a percent sign at the end are copied as text.
  // Nothing in the pattern can therefore ask for an argument that was not passed.
  const Case cases[] = {
      {"switch%d.pellanor.example", 3, "switch3.pellanor.example"},
      {"s%d-%d", 12, "s12-%d"},
      {"a%sb%d", 1, "a%sb1"},
      {"100%%-%d", 7, "100%-7"},
      {"plain", 2, "plain"},
      {"end%", 2, "end%"},
      {"%d", -1, "-1"},
      {nullptr, 5, std::string(255, 'h')},
  };
  for (const Case& c : cases) {
    ServiceSettings s;
    // The null row stands for 300 letters followed by %d. The result is cut at 255 characters, so
    // the number no longer appears.
    s.switchHostPattern = c.pattern ? c.pattern : std::string(300, 'h') + "%d";
    EXPECT_EQ(NumberedSwitchHost(s, c.n), c.expected) << s.switchHostPattern;
  }
}

}  // namespace

TEST(ServiceSettings, SecureFromTheKeyOrAnHttpsHost) {
  struct Case {
    const char* lines;
    // A non-zero Secure is enough, and so is one host setting that starts with https in either
    // letter case. The last row has https in the middle of a host name, which does not count.
    bool secure;
  } cases[] = {
      {"", false},
      {"Secure=0\r\n", false},
      {"Secure=1\r\n", true},
      {"secure=2\r\n", true},
      {"SwitchHost=https://switch.test\r\n", true},
      {"SwitchHostPattern=HTTPS://switch%d.test:8443\r\n", true},
      {"LogisticsHost=https://log.test\r\n", true},
      {"UpdateHost=https://upd.test\r\n", true},
      {"UpdateHost=http://upd.test\r\nSwitchHost=switch.https.test\r\n", false},
  };
  for (const Case& c : cases) {
    ProgramWorld w((std::string("[Service]\r\n") + c.lines).c_str());
    EXPECT_EQ(LoadServiceSettings().secure, c.secure) << c.lines;
  }
}


// A scope reads launcher.ini once: while it lives the file's later changes are not seen, the
// innermost scope holds, and once every scope has ended the file is read afresh again.
TEST(ServiceSettings, ScopeReadsTheFileOnce) {
  ProgramWorld w("[Service]\r\nSwitchHost=first.test\r\n");
  const std::string path = w.world.ProgramDir() + "launcher.ini";
  {
    ServiceSettingsScope outer;
    w.world.WriteFile(path, "[Service]\r\nSwitchHost=second.test\r\n");
    EXPECT_EQ(LoadServiceSettings().switchHost, "first.test");
    {
      ServiceSettingsScope inner;
      w.world.WriteFile(path, "[Service]\r\nSwitchHost=third.test\r\n");
      EXPECT_EQ(inner.Settings().switchHost, "second.test");
      EXPECT_EQ(LoadServiceSettings().switchHost, "second.test");
    }
    EXPECT_EQ(LoadServiceSettings().switchHost, "first.test");
  }
  EXPECT_EQ(LoadServiceSettings().switchHost, "third.test");
}
