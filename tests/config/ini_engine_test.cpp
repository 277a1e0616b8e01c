#include "config/ini_engine.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/world_test.h"

namespace {

using IniEngine = WorldTest;

// Gives 0 when the file cannot be examined; no case expects that mode, so a missing file fails the
// comparison.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Hidden names are listed too, so a leftover temporary file shows up even if its name starts with
// a dot. The order is whatever the folder gives, which is enough for the one-name lists compared
// here.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST_F(IniEngine, ReadsWithWindowsNameAndValueRules) {
  struct Case {
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"[Manager]\r\nDebug=2\r\n", "Manager", "Debug", "2"},
      {"[Manager]\r\nDebug=2\r\n", "MANAGER", "debug", "2"},
      {"[Manager]\nDebug=2\n", "manager", "DEBUG", "2"},  // LF file
      {"  [ Manager ]  \n\t Debug \t=\t two words \n", "Manager", "Debug", "two words"},
      {"[S]\nk=\"quoted value\"\n", "S", "k", "quoted value"},
      {"[S]\nk='single'\n", "S", "k", "single"},
      {"[S]\nk=\"unbalanced'\n", "S", "k", "\"unbalanced'"},
      {"[S]\nk=a=b\n", "S", "k", "a=b"},
      {"[S]\nk=\n", "S", "k", ""},
      {"[S]\nk=first\nK=second\n", "S", "k", "first"},
      {"[S]\nk=1\n[S]\nother=2\n", "S", "other", "<default>"},  // only the first [S] counts
      {"[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
      {"[S]\n;k=commented\n", "S", ";k", "<default>"},
      {"k=outside\n[S]\n", "S", "k", "<default>"},
      {"[S]\nother=1\n", "S", "k", "<default>"},
      {"[T]\nk=1\n", "S", "k", "<default>"},
      {"\xEF\xBB\xBF[S]\r\nk=bom\r\n", "S", "k", "bom"},
      {"[S]\nk=v\x1a\n", "S", "k", "v"},
      {"[S]\nk=no final line end", "S", "k", "no final line end"},
      {"[\xC9t\xE9]\ncl\xE9=accent\n", "\xE9T\xC9", "CL\xC9", "accent"},
      {"[S]\nnot a key line\nk=v\n", "S", "k", "v"},
  };
  const std::string path = world.Root() + "/read.ini";
  for (const Case& c : cases) {
    world.WriteFile(path, c.content);
    EXPECT_EQ(ini::ReadString(path, c.section, c.key, "<default>"), c.expected) << c.content;
  }
}

TEST_F(IniEngine, MissingOrUnreadableFilesGiveTheDefault) {
  EXPECT_EQ(ini::ReadString(world.Root() + "/none.ini", "S", "k", "d"), "d");
  EXPECT_EQ(ini::ReadString(world.Root(), "S", "k", "d"), "d");  // a folder
  EXPECT_EQ(ini::ReadString("", "S", "k", "d"), "d");
  EXPECT_EQ(ini::ReadInt(world.Root() + "/none.ini", "S", "k", 7), 7);
  world.WriteFile("f.ini", "[S]\nk=v\n");
  EXPECT_EQ(ini::ReadString(world.Root() + "/f.ini", nullptr, "k", "d"), "d");
  EXPECT_EQ(ini::ReadString(world.Root() + "/f.ini", "S", nullptr, "d"), "d");
}

TEST_F(IniEngine, CutsValuesAndDefaultsToTheLimit) {
  const std::string path = world.Root() + "/long.ini";
  world.WriteFile(path, "[S]\nk=" + std::string(5000, 'x') + "\nnul=ab" + std::string(1, '\0') + "cd\n");
  EXPECT_EQ(ini::ReadString(path, "S", "k", "", 4095), std::string(4095, 'x'));
  EXPECT_EQ(ini::ReadString(path, "S", "absent", std::string(5000, 'd'), 10), std::string(10, 'd'));
  EXPECT_EQ(ini::ReadString(path, "S", "nul", ""), "ab");
}

TEST_F(IniEngine, IntegersTakeSignAndLeadingDigits) {
  struct Case {
    const char* value;
    int expected;
  };
  const Case cases[] = {
      {"42", 42}, {" 42 ", 42}, {"-7", -7}, {"+5", 5}, {"12abc", 12}, {"abc", 0}, {"-", 0},
      {"", 99},  // an empty value reads as absent
      {"2147483647", 2147483647}, {"4294967297", 1},  // wraps like the Windows reader
      {"\"3\"", 3}, {"0x10", 0},
  };
  const std::string path = world.Root() + "/int.ini";
  for (const Case& c : cases) {
    world.WriteFile(path, std::string("[S]\r\nk=") + c.value + "\r\n");
    EXPECT_EQ(ini::ReadInt(path, "S", "k", 99), c.expected) << c.value;
  }
}

TEST_F(IniEngine, WritesChangeOnlyTheirOwnLine) {
  struct Case {
    const char* name;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"new file gets CR LF", nullptr, "Manager", "Debug", "1", "[Manager]\r\nDebug=1\r\n"},
      {"key added after the last key, LF kept", "; c\n[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3",
       "; c\n[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
      {"value replaced, spelling and indentation kept", "[Manager]\r\n  DEBUG = 0 \r\nother=1\r\n", "manager",
       "debug", "2", "[Manager]\r\n  DEBUG=2\r\nother=1\r\n"},
      {"first of two keys replaced", "[S]\nk=1\nk=2\n", "S", "K", "9", "[S]\nk=9\nk=2\n"},
      {"no final line end, key added", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2"},
      {"no final line end, value replaced", "[A]\nx=1", "A", "x", "5", "[A]\nx=5"},
      {"new section after text without line end", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"empty section gets the key", "[A]\n[B]\nb=1\n", "A", "a", "1", "[A]\na=1\n[B]\nb=1\n"},
      {"comments and blank lines kept", ";head\r\n\r\n[S]\r\n; note\r\nk=1\r\n\r\n;tail\r\n", "S", "k", "2",
       ";head\r\n\r\n[S]\r\n; note\r\nk=2\r\n\r\n;tail\r\n"},
      {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"value with spaces and quotes", "[S]\n", "S", "k", " \"a b\" ", "[S]\nk= \"a b\" \n"},
  };
  for (const Case& c : cases) {
    const std::string path = world.Root() + "/w.ini";
    unlink(path.c_str());
    if (c.before) world.WriteFile(path, c.before);
    EXPECT_TRUE(ini::WriteString(path, c.section, c.key, c.value)) << c.name;
    EXPECT_EQ(TempWorld::ReadFile(path), c.after) << c.name;
  }
}

TEST_F(IniEngine, RoundTripsEveryWrittenValue) {
  const std::string path = world.Root() + "/round.ini";
  const std::vector<std::pair<std::string, std::string>> values = {
      {"Login", "someone@example.com"}, {"Password", "5f4dcc3b5aa765d61d8327deb882cf99"},
      {"Name", "\xC9lodie M\xFCller"}, {"Empty", ""}, {"Spaces", "a  b"}, {"Long", std::string(3000, 'z')}};
  for (const auto& v : values) ASSERT_TRUE(ini::WriteString(path, "Account.0", v.first.c_str(), v.second));
  for (const auto& v : values) EXPECT_EQ(ini::ReadString(path, "account.0", v.first.c_str(), "?"), v.second);
  ASSERT_TRUE(ini::WriteString(path, "Account.0", "Accounts", "3"));
  EXPECT_EQ(ini::ReadInt(path, "ACCOUNT.0", "accounts", 0), 3);
}

TEST_F(IniEngine, RefusesTextThatWouldAddLines) {
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"S", "k", "a\r\n[Other]\r\nx=1"}, {"S", "k", "a\nb"}, {"S", "k", std::string("a\0b", 3)},
      {"S]x", "k", "v"}, {"S", "k=x", "v"}, {"S", "[k", "v"}, {"S", ";k", "v"}, {"", "k", "v"},
      {"S", "", "v"}, {"S\n", "k", "v"}, {nullptr, "k", "v"}, {"S", nullptr, "v"},
  };
  const std::string path = world.Root() + "/refuse.ini";
  const std::string before = "[S]\r\nk=old\r\n";
  world.WriteFile(path, before);
  for (const Case& c : cases) {
    EXPECT_FALSE(ini::WriteString(path, c.section, c.key, c.value)) << (c.section ? c.section : "null");
    EXPECT_EQ(TempWorld::ReadFile(path), before);
  }
}

TEST_F(IniEngine, FileModes) {
  const std::string folder = world.Root();
  const mode_t mask = umask(022);
  struct Case {
    const char* name;
    int existingMode;  // -1: no file
    bool privateFile;
    unsigned expected;
  };
  const Case cases[] = {
      {"new private file", -1, true, 0600},
      {"new ordinary file follows the umask", -1, false, 0644},
      {"existing mode kept", 0640, false, 0640},
      {"existing loose private file tightened", 0644, true, 0600},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "/mode.ini";
    unlink(path.c_str());
    if (c.existingMode >= 0) {
      world.WriteFile(path, "[S]\r\nk=1\r\n");
      chmod(path.c_str(), static_cast<mode_t>(c.existingMode));
    }
    EXPECT_TRUE(ini::WriteString(path, "S", "k", "2", c.privateFile)) << c.name;
    EXPECT_EQ(ModeOf(path), c.expected) << c.name;
  }
  umask(mask);
}

TEST_F(IniEngine, FailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
  const std::string folder = world.Root() + "/settings";
  const std::string path = folder + "/client.ini";
  const std::string before = "[Manager]\r\nDebug=1\r\n";
  world.WriteFile(path, before);

  // A file-size limit makes the temporary file's write fail part-way; this works as root too.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 64;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = ini::WriteString(path, "Manager", "Debug", std::string(1000, '9'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(TempWorld::ReadFile(path), before);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"client.ini"});

  // A folder in place of the file, and a missing folder: nothing is created or replaced.
  EXPECT_FALSE(ini::WriteString(folder, "S", "k", "v"));
  EXPECT_FALSE(ini::WriteString(world.Root() + "/missing/client.ini", "S", "k", "v"));
  EXPECT_FALSE(TempWorld::Exists(world.Root() + "/missing"));
}

TEST_F(IniEngine, ReadOnlyFolderLosesTheWriteOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const std::string folder = world.Root() + "/settings";
  const std::string path = folder + "/client.ini";
  const std::string before = "[Manager]\r\nDebug=1\r\n";
  world.WriteFile(path, before);
  chmod(folder.c_str(), 0500);
  EXPECT_FALSE(ini::WriteString(path, "Manager", "Debug", "2"));
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(TempWorld::ReadFile(path), before);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"client.ini"});
  // An unreadable file is never replaced by one that lacks its content.
  chmod(path.c_str(), 0200);
  EXPECT_FALSE(ini::WriteString(path, "Other", "k", "v"));
  chmod(path.c_str(), 0600);
  EXPECT_EQ(TempWorld::ReadFile(path), before);
}

TEST_F(IniEngine, WritesThroughASymbolicLink) {
  world.WriteFile("real/client.ini", "[S]\nk=1\n");
  const std::string link = world.Root() + "/client.ini";
  ASSERT_EQ(symlink((world.Root() + "/real/client.ini").c_str(), link.c_str()), 0);
  EXPECT_TRUE(ini::WriteString(link, "S", "k", "2"));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempWorld::ReadFile(world.Root() + "/real/client.ini"), "[S]\nk=2\n");
}

TEST_F(IniEngine, SurvivesGarbageAndKeepsItByteForByte) {
  // Deterministic pseudo-random bytes, NUL bytes, overlong lines and broken section lines.
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>((state >> 16) & 0xFF);
  }
  static const char kNulBytes[] = "[S]\0\r\n\0k=\0v\r\n[\0\r\n";
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"binary", garbage},
      {"overlong line", "[S]\r\nk=" + std::string(3 << 20, 'v') + "\r\n"},
      {"NUL bytes", std::string(kNulBytes, sizeof kNulBytes - 1)},
      {"unterminated section lines", "[S\n[\n]\n[]\n=\n==\n"},
      {"only line ends", "\r\r\n\n\r\n\r"},
  };
  const std::string path = world.Root() + "/garbage.ini";
  for (const Case& c : cases) {
    world.WriteFile(path, c.content);
    (void)ini::ReadString(path, "S", "k", "d");
    (void)ini::ReadInt(path, "S", "k", 0);
    ASSERT_TRUE(ini::WriteString(path, "Fresh Section", "key", "value")) << c.name;
    const std::string after = TempWorld::ReadFile(path);
    EXPECT_EQ(after.compare(0, c.content.size(), c.content), 0) << c.name;
    EXPECT_EQ(ini::ReadString(path, "fresh section", "KEY", "d"), "value") << c.name;
  }
}

}  // namespace
