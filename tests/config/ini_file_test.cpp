/*
 * Exercises an IniFile that layers a user copy of a settings file over a base copy. A read takes
 * the user copy first, then the base copy, then the caller's default; a write goes to the user
 * copy, and is skipped when the effective value would not change. Many tests place the two copies
 * on disk through TwoCopies, act through its IniFile, then compare file contents, inode or mode,
 * so that a skipped or misplaced write shows up. The rest check how folders are stored and joined
 * into paths, and when a missing folder is created.
 */
#include "config/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testkit/temp_world.h"

namespace {

// An IniFile over a user and a base folder inside a throw-away world.
struct TwoCopies {
  // Must stay the first member: user and base are initialised from world.Root(), and members are
  // initialised in the order they are declared.
  TempWorld world;
  std::string user = world.Root() + "/user";
  std::string base = world.Root() + "/base";
  IniFile ini;
  TwoCopies() {
    mkdir(user.c_str(), 0700);
    mkdir(base.c_str(), 0700);
    ini.SetUserFolder(user.c_str());
    ini.SetBaseFolder(base.c_str());
    ini.SetFileName("client.ini");
    // Both folders exist already thanks to the mkdir calls, so writes still succeed with folder
    // creation turned off.
    ini.noCreate = 1;
  }
  std::string UserFile() const { return user + "/client.ini"; }
  std::string BaseFile() const { return base + "/client.ini"; }
  // The unlink comes first so that null really means no file and a copy from the previous table
  // row cannot leak into the next one.
  void Put(const std::string& path, const char* content) {
    unlink(path.c_str());
    if (content) world.WriteFile(path, content);
  }
};

// A failed stat gives 0, so two calls on a missing path compare equal; the file has to exist
// before the first call for a comparison to mean something.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(IniFile, StringReadsFallBackUserBaseDefault) {
  struct Case {
    const char* user;  // null: no file
    const char* base;
    const char* defaultValue;
    const char* expected;
  };
  // A user value of $$ counts as absent, so with default "def" the base copy answers "base". When
  // the default is itself $$, a user value of $$$$ is what reads as absent, and the base copy
  // answers again.
  const Case cases[] = {
      {"[S]\nk=user\n", "[S]\nk=base\n", "def", "user"},
      {nullptr, "[S]\nk=base\n", "def", "base"},
      {"[S]\nother=1\n", "[S]\nk=base\n", "def", "base"},
      {nullptr, nullptr, "def", "def"},
      {"[S]\nk=\n", "[S]\nk=base\n", "def", ""},          // an empty user value is a value
      {"[S]\nk=$$\n", "[S]\nk=base\n", "def", "base"},     // the marker reads as absent
      {"[S]\nk=$$\n", nullptr, "$$", "$$"},                // unless the default is the marker
      {"[S]\nk=$$$$\n", "[S]\nk=base\n", "$$", "base"},
      {"[S]\nk=$$\n", "[S]\nk=$$\n", "def", "def"},
  };
  TwoCopies t;
  for (const Case& c : cases) {
    t.Put(t.UserFile(), c.user);
    t.Put(t.BaseFile(), c.base);
    // The std::string default selects a different overload from the const char pointer one that
    // NullDefaultReadsNothing calls.
    EXPECT_EQ(t.ini.ReadString("S", "k", std::string(c.defaultValue)), c.expected)
        << (c.user ? c.user : "-") << " / " << (c.base ? c.base : "-");
  }
}

TEST(IniFile, IntegerReadsFallBackUserBaseDefault) {
  struct Case {
    const char* user;
    const char* base;
    int defaultValue;
    int expected;
  };
  // The integer mark for an absent value moves with the default. With default 0, a user value of
  // -1 falls through to the base's 4; with default -1, the user's -1 is returned as it stands and
  // -2 falls through instead. Text without digits is not absent: k=x gives 0, neither the base's 4
  // nor the default 9.
  const Case cases[] = {
      {"[S]\nk=3\n", "[S]\nk=4\n", 0, 3},
      {nullptr, "[S]\nk=4\n", 0, 4},
      {nullptr, nullptr, 7, 7},
      {"[S]\nk=-1\n", "[S]\nk=4\n", 0, 4},   // -1 in the user copy reads as absent
      {"[S]\nk=-1\n", nullptr, 5, 5},
      {"[S]\nk=-1\n", "[S]\nk=4\n", -1, -1},  // unless the caller's default is -1
      {"[S]\nk=-2\n", "[S]\nk=4\n", -1, 4},
      {"[S]\nk=x\n", "[S]\nk=4\n", 9, 0},     // no digits: 0, a real value
  };
  TwoCopies t;
  for (const Case& c : cases) {
    t.Put(t.UserFile(), c.user);
    t.Put(t.BaseFile(), c.base);
    EXPECT_EQ(t.ini.ReadInt("S", "k", c.defaultValue), c.expected)
        << (c.user ? c.user : "-") << " / " << (c.base ? c.base : "-") << " default " << c.defaultValue;
  }
}

TEST(IniFile, WritesOnlyWhatDiffersFromTheEffectiveValue) {
  struct Case {
    const char* name;
    const char* user;
    const char* base;
    bool integer;
    const char* value;
    const char* userAfter;  // null: no user file
  };
  // The comparison is with the effective value, not with the base copy: where the user copy says
  // Mine, writing Base is a change and is stored although the base copy already says Base. Writing
  // -1 or $$ to an absent key must also reach the file, although those values are the marks for
  // absence when read.
  const Case cases[] = {
      {"same as base: nothing written", nullptr, "[Manager]\r\nDebug=2\r\n", true, "2", nullptr},
      {"differs from base: user copy", nullptr, "[Manager]\r\nDebug=2\r\n", true, "3", "[Manager]\r\nDebug=3\r\n"},
      {"-1 is written when absent", nullptr, nullptr, true, "-1", "[Manager]\r\nDebug=-1\r\n"},
      {"letter case only: nothing written", nullptr, "[Manager]\r\nName=Hello\r\n", false, "HELLO", nullptr},
      {"other text: written", nullptr, "[Manager]\r\nName=Hello\r\n", false, "World", "[Manager]\r\nName=World\r\n"},
      {"marker text is written", nullptr, nullptr, false, "$$", "[Manager]\r\nName=$$\r\n"},
      {"user copy overrides base", "[Manager]\r\nName=Mine\r\n", "[Manager]\r\nName=Base\r\n", false, "Base",
       "[Manager]\r\nName=Base\r\n"},
  };
  for (const Case& c : cases) {
    TwoCopies t;
    t.Put(t.UserFile(), c.user);
    t.Put(t.BaseFile(), c.base);
    // A missing base file is compared as empty text, which relies on ReadFile returning an empty
    // string for it.
    const std::string baseBefore = c.base ? c.base : "";
    if (c.integer)
      t.ini.WriteInt("Manager", "Debug", std::stoi(c.value));
    else
      t.ini.WriteString("Manager", "Name", c.value);
    if (c.userAfter)
      EXPECT_EQ(TempWorld::ReadFile(t.UserFile()), c.userAfter) << c.name;
    else
      EXPECT_FALSE(TempWorld::Exists(t.UserFile())) << c.name;
    EXPECT_EQ(TempWorld::ReadFile(t.BaseFile()), baseBefore) << c.name;
  }
}

TEST(IniFile, RewritingTheSameUserValueLeavesTheFileAlone) {
  TwoCopies t;
  t.Put(t.UserFile(), "[Manager]\r\nDebug=2\r\nName=Mine\r\n");
  // Taken after Put, which unlinks and recreates the file itself.
  const ino_t before = InodeOf(t.UserFile());
  t.ini.WriteInt("Manager", "Debug", 2);
  // Section, key and value all differ from the file in letter case alone, so this counts as the
  // same value.
  t.ini.WriteString("manager", "name", "MINE");
  EXPECT_EQ(InodeOf(t.UserFile()), before);  // a replace would give a new inode
  t.ini.WriteInt("Manager", "Debug", 5);
  // A real change touches one value; the neighbouring key keeps its place and its spelling.
  EXPECT_EQ(TempWorld::ReadFile(t.UserFile()), "[Manager]\r\nDebug=5\r\nName=Mine\r\n");
}

TEST(IniFile, NullDefaultReadsNothing) {
  TwoCopies t;
  t.Put(t.UserFile(), "[S]\nk=present\n");
  // The key is present, yet a null default gives an empty string without its value; the next line
  // shows the same key read normally.
  EXPECT_EQ(t.ini.ReadString("S", "k", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(t.ini.ReadString("S", "k", "x"), "present");
  EXPECT_EQ(t.ini.ReadString("S", "absent", "x"), "x");
}

TEST(IniFile, LongDefaultIsCut) {
  TwoCopies t;
  // Neither copy exists, so the 5000-character default is the result and is cut to the length
  // limit for values.
  EXPECT_EQ(t.ini.ReadString("S", "k", std::string(5000, 'd')).size(), IniFile::kMaxValue);
}

TEST(IniFile, FoldersAreStoredWithoutTrailingSeparators) {
  struct Case {
    const char* folder;
    const char* stored;
    const char* path;
  };
  // The whole run of trailing slashes and backslashes is dropped, so two backslashes and a slash
  // after settings all go. An empty folder must give an empty path, since joining it with the name
  // would yield /x.ini in the root.
  const Case cases[] = {
      {"/opt/shop/settings/", "/opt/shop/settings", "/opt/shop/settings/x.ini"},
      {"/opt/shop/settings\\\\/", "/opt/shop/settings", "/opt/shop/settings/x.ini"},
      {"/opt/shop", "/opt/shop", "/opt/shop/x.ini"},
      {"/opt/a\\b", "/opt/a\\b", "/opt/a\\b/x.ini"},  // no separator rewriting inside
      {"/", "/", "/x.ini"},                            // the root keeps its one separator
      {"", "", ""},
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.noCreate = 1;
    ini.SetFileName("x.ini");
    ini.SetBaseFolder(c.folder);
    ini.SetUserFolder(c.folder);
    EXPECT_EQ(ini.baseFolder, c.stored) << c.folder;
    EXPECT_EQ(ini.userFolder, c.stored) << c.folder;
    EXPECT_EQ(ini.BasePath(), c.path) << c.folder;
    EXPECT_EQ(ini.UserPath(), c.path) << c.folder;
  }
}

TEST(IniFile, PathsAreRebuiltAfterAChange) {
  IniFile ini("/a", "one.ini", false);
  ini.noCreate = 1;
  ini.SetUserFolder("/u");
  EXPECT_EQ(ini.BasePath(), "/a/one.ini");
  EXPECT_EQ(ini.UserPath(), "/u/one.ini");
  // One setter has to refresh both paths, because the file name is part of each.
  ini.SetFileName("two.ini");
  EXPECT_EQ(ini.BasePath(), "/a/two.ini");
  EXPECT_EQ(ini.UserPath(), "/u/two.ini");
  ini.SetBaseFolder("/b/");
  EXPECT_EQ(ini.BasePath(), "/b/two.ini");
}

TEST(IniFile, SingleFileModeUsesOnlyTheBaseCopy) {
  TwoCopies t;
  t.ini.singleFile = 1;
  t.Put(t.UserFile(), "[S]\r\nk=user\r\n");
  t.Put(t.BaseFile(), "[S]\r\nk=base\r\n");
  EXPECT_EQ(t.ini.ReadString("S", "k", "d"), "base");
  t.ini.WriteString("S", "k", "BASE");  // written even when only the case differs
  t.ini.WriteInt("S", "n", -1);
  // The new key n is added after k in the existing section, and the -1 is stored like an ordinary
  // number.
  EXPECT_EQ(TempWorld::ReadFile(t.BaseFile()), "[S]\r\nk=BASE\r\nn=-1\r\n");
  EXPECT_EQ(TempWorld::ReadFile(t.UserFile()), "[S]\r\nk=user\r\n");
  // Single-file mode has no absent mark: -1 comes back with default 0, where the two-copy mode
  // would return the default.
  EXPECT_EQ(t.ini.ReadInt("S", "n", 0), -1);
}

TEST(IniFile, NoCreateKeepsMissingFoldersMissing) {
  TempWorld world;
  const std::string user = world.Root() + "/data/Pellanor/settings";
  const std::string base = world.Root() + "/program/settings";
  world.WriteFile(base + "/client.ini", "[Manager]\r\nDebug=2\r\n");
  // Makes data/Pellanor exist, so that settings is the one missing level.
  world.WriteFile(world.Root() + "/data/Pellanor/keep", "");
  // The order matters: the pass with 0 creates the folder that the pass with 1 expects to be
  // missing.
  for (int noCreate : {1, 0}) {
    IniFile ini;
    ini.SetFileName("client.ini");
    ini.SetUserFolder(user.c_str());
    ini.SetBaseFolder(base.c_str());
    ini.noCreate = noCreate;
    EXPECT_EQ(ini.ReadInt("Manager", "Debug", 0), 2);
    // Nothing but a read has run on this object so far, so the folder is created by then and not
    // first by a write.
    EXPECT_EQ(TempWorld::Exists(user), noCreate == 0);
    ini.WriteInt("Manager", "Debug", 4);
    // Without the folder the write has nowhere to go, and the read still gives the base's 2.
    EXPECT_EQ(ini.ReadInt("Manager", "Debug", 0), noCreate ? 2 : 4);
  }
  // Only one level is ever created.
  IniFile deep;
  deep.SetFileName("client.ini");
  deep.SetUserFolder((world.Root() + "/nowhere/settings").c_str());
  deep.WriteInt("Manager", "Debug", 1);
  EXPECT_FALSE(TempWorld::Exists(world.Root() + "/nowhere"));
}

TEST(IniFile, PrivateFilesAreCreatedOwnerOnly) {
  TwoCopies t;
  t.ini.privateFile = true;
  t.ini.WriteString("Pellanor.0", "Login", "someone@example.com");
  struct stat st;
  ASSERT_EQ(stat(t.UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
