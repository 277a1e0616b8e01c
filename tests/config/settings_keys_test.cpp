/*
 * Checks the helpers that read single settings from the process-wide client.ini: the debug level,
 * the test server override and the path of the debug log. ClientIniWorld points that shared object
 * at temporary folders for the length of a test, and each row rewrites the files before calling
 * the helper. The log path depends on Layout instead, so its test saves and restores the logs
 * folder.
 */
#include "config/settings_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "testkit/temp_world.h"

namespace {

// Points the process-wide client.ini at a throw-away world for one test.
struct ClientIniWorld {
  TempWorld world;
  std::string user = world.DataHome() + "/Pellanor/settings";
  std::string base = world.ProgramDir() + "settings";
  ClientIniWorld() {
    ClientIni().SetFileName("client.ini");
    ClientIni().SetUserFolder(user.c_str());
    ClientIni().SetBaseFolder(base.c_str());
    ClientIni().noCreate = 1;
  }
  // ClientIni() outlives the test, so its folders are emptied to keep later code away from this
  // temporary world.
  ~ClientIniWorld() {
    ClientIni().SetUserFolder("");
    ClientIni().SetBaseFolder("");
  }
  void Put(const std::string& file, const char* content) {
    unlink(file.c_str());
    if (content) world.WriteFile(file, content);
  }
};

TEST(SettingsKeys, DebugLevelIsReadAfreshFromClientIni) {
  struct Case {
    const char* user;
    const char* base;
    int expected;
  };
  // Names match without regard to letter case, and a number is read up to the first other
  // character, so 1x gives 1.
  const Case cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, "[Manager]\r\nDebug=2\r\n", 2},
      {"[manager]\r\ndebug=3\r\n", "[Manager]\r\nDebug=2\r\n", 3},
      {"[Manager]\r\nDebug=1x\r\n", nullptr, 1},
  };
  ClientIniWorld w;
  for (const Case& c : cases) {
    w.Put(w.user + "/client.ini", c.user);
    w.Put(w.base + "/client.ini", c.base);
    EXPECT_EQ(DebugLevel(), c.expected) << (c.user ? c.user : "-") << " / " << (c.base ? c.base : "-");
  }
}

TEST(SettingsKeys, TestServerOverrideCutsHostAndPort) {
  struct Case {
    const char* value;  // null: no key
    bool set;
    const char* host;
    const char* port;
  };
  // The first colon splits the value, so h:81:82 gives host h and port 81:82. A port that is
  // missing, zero or not a number becomes 80.
  const Case cases[] = {
      {nullptr, false, "", ""},
      {"", false, "", ""},
      {"127.0.0.1", true, "127.0.0.1", "80"},
      {"127.0.0.1:0", true, "127.0.0.1", "80"},
      {"127.0.0.1:8080", true, "127.0.0.1", "8080"},
      {"localhost:abc", true, "localhost", "80"},
      {"localhost:", true, "localhost", "80"},
      {"h:81:82", true, "h", "81:82"},
  };
  ClientIniWorld w;
  for (const Case& c : cases) {
    std::string content = "[TestServer]\r\n";
    if (c.value) content += std::string("SWIserver=") + c.value + "\r\n";
    w.Put(w.base + "/client.ini", content.c_str());
    std::string host = "unset", port = "unset";
    EXPECT_EQ(TestServerOverride(keys::kSwiServer, &host, &port), c.set) << (c.value ? c.value : "-");
    if (c.set) {
      EXPECT_EQ(host, c.host) << c.value;
      EXPECT_EQ(port, c.port) << c.value;
    }
    // The file holds no entry for this key, so an override for one server must not apply to
    // another.
    EXPECT_FALSE(TestServerOverride(keys::kUpdServer, &host, &port));
  }
}

TEST(SettingsKeys, DebugLogPathIsInTheLogsFolder) {
  const std::string saved = Layout().LogsFolder;
  Layout().LogsFolder = "/var/tmp/example-data/pellanor/logs";
  // LogsFolder is stored without a trailing slash here, so the helper has to add the separator.
  EXPECT_EQ(DebugLogPath(), "/var/tmp/example-data/pellanor/logs/ManagerDebug.LOG");
  Layout().LogsFolder = saved;
}

}  // namespace
