#include "config/settings_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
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

// The debug log goes only into the user's own logs folder: pellanor/logs below the data
// folder, reached without a link, the user's, writable by nobody else. A folder that is not
// is refused and no log is written (nothing planted there receives one).
TEST(SettingsKeys, DebugLogPathLeadsOnlyIntoTheUsersOwnLogsFolder) {
  struct Case {
    const char* name;
    int debug;
    std::function<void(const TempWorld&, const std::string& data)> plant;
    bool written;
  } cases[] = {
      {"a private logs folder", 1, [](const TempWorld& w, const std::string& data) { w.WriteFile(data + "pellanor/logs/.keep", ""); }, true},
      {"a missing one is made when the log is on", 1, [](const TempWorld&, const std::string&) {}, true},
      {"a missing one is not made when the log is off", 0, [](const TempWorld&, const std::string&) {}, false},
      {"logs is a link to another folder", 1,
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(w.Root() + "/elsewhere/.keep", "");
         w.WriteFile(data + "pellanor/.keep", "");
         symlink((w.Root() + "/elsewhere").c_str(), (data + "pellanor/logs").c_str());
       },
       false},
      {"pellanor is a link to another folder", 1,
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(w.Root() + "/elsewhere/logs/.keep", "");
         symlink((w.Root() + "/elsewhere").c_str(), (data + "pellanor").c_str());
       },
       false},
      {"logs writable by others", 1,
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "pellanor/logs/.keep", "");
         chmod((data + "pellanor/logs").c_str(), 0777);
       },
       false},
      {"pellanor writable by its group", 1,
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "pellanor/logs/.keep", "");
         chmod((data + "pellanor").c_str(), 0775);
       },
       false},
      {"logs of another user", 1,
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "pellanor/logs/.keep", "");
         if (chown((data + "pellanor/logs").c_str(), 65534, 65534) != 0) chmod((data + "pellanor/logs").c_str(), 0777);
       },
       false},
  };
  const FolderLayout saved = Layout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientIniWorld w;
    const std::string data = w.world.DataHome() + "/";
    Layout().UserDataFolder = data;
    Layout().LogsFolder = data + "pellanor/logs";
    w.Put(w.user + "/client.ini", c.debug ? "[Manager]\r\nDebug=1\r\n" : nullptr);
    c.plant(w.world, data);
    const std::string path = DebugLogPath();
    EXPECT_EQ(path.empty(), !c.written) << path;
    if (!path.empty()) {
      FILE* f = fopen(path.c_str(), "a");
      ASSERT_NE(f, nullptr) << path;
      fputs("line\n", f);
      fclose(f);
    }
    EXPECT_EQ(TempWorld::Exists(data + "pellanor/logs/ManagerDebug.LOG"), c.written);
    EXPECT_FALSE(TempWorld::Exists(w.world.Root() + "/elsewhere/ManagerDebug.LOG"));
    EXPECT_FALSE(TempWorld::Exists(w.world.Root() + "/elsewhere/logs/ManagerDebug.LOG"));
    if (c.written) {
      struct stat st {};
      ASSERT_EQ(lstat((data + "pellanor/logs").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 022, 0u);  // writable by nobody else
    }
  }
  Layout() = saved;
}

}  // namespace
