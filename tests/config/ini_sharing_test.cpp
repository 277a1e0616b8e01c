// Settings files shared with other programs and other launchers: concurrent writers, what a
// crashed writer leaves behind, and files too large to be settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/ini_engine.h"
#include "config/ini_file.h"
#include "testkit/temp_world.h"

namespace fs = std::filesystem;

namespace {

// The shared layout: user copy in the data folder, base copy in the program folder.
void UseWorld(const TempWorld& world, IniFile* ini) {
  // DataHome has no trailing slash while ProgramDir ends with one, hence the different joins.
  ini->SetUserFolder((world.DataHome() + "/Pellanor/settings").c_str());
  ini->SetBaseFolder((world.ProgramDir() + "settings").c_str());
  ini->SetFileName("services.ini");
  ini->noCreate = 1;
}

TEST(IniSharing, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 2, kKeys = 300;
  TempWorld world;
  // UseWorld turns folder creation off, so without this step the writers would have nowhere to
  // store their keys.
  fs::create_directories(world.DataHome() + "/Pellanor/settings");
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      IniFile ini;
      UseWorld(world, &ini);
      const std::string section = "Writer" + std::to_string(w);
      // Values run from 1 to 300, so none equals the default 0 that the check below reads for a
      // lost key.
      for (int k = 0; k < kKeys; ++k) ini.WriteInt(section.c_str(), ("Key" + std::to_string(k)).c_str(), k + 1);
      // Ends the child here; returning would run the rest of the test and destroy its copy of
      // world, taking the shared folder from the other processes.
      _exit(0);
    }
    writers.push_back(pid);
  }
  // Both children must have finished before the count, or keys still to be written would be
  // counted as lost.
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniFile ini;
  UseWorld(world, &ini);
  int lost = 0;
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      lost += ini.ReadInt(("Writer" + std::to_string(w)).c_str(), ("Key" + std::to_string(k)).c_str(), 0) != k + 1;
  EXPECT_EQ(lost, 0) << "keys lost of " << kWriters * kKeys;
}

TEST(IniSharing, TheNextWriterRemovesWhatACrashedReplaceLeft) {
  enum class Kind { File, Link, Folder, ForeignFile };
  struct Entry {
    const char* name;
    Kind kind;
    bool removed;
  };
  // A name is cleaned up when it is a dot, the file's own name, a dot and exactly six letters or
  // digits. Hence abc is too short, Ab3dEf1 too long and Ab-dEf has a wrong character. The entry
  // must also be a regular file owned by the current user.
  const Entry entries[] = {
      {".services.ini.Ab3dEf", Kind::File, true},       // a replace killed before its rename
      {".services.ini.x9Y8z7", Kind::File, true},
      {".services.ini.Zz9Zz9", Kind::Link, false},      // a link is not our temporary
      {".services.ini.Qq1Qq1", Kind::Folder, false},
      {".services.ini.Fo1Fo1", Kind::ForeignFile, false},  // another user's file
      {".services.ini.abc", Kind::File, false},         // not the temporary pattern
      {".services.ini.Ab3dEf1", Kind::File, false},
      {".services.ini.Ab-dEf", Kind::File, false},
      {".client.ini.Ab3dEf", Kind::File, false},        // another file's, removed by its own writer
      {"services.ini.Ab3dEf", Kind::File, false},
  };
  for (const Entry& e : entries) {
    if (e.kind == Kind::ForeignFile && geteuid() != 0) continue;  // only root can make one
    TempWorld world;
    const std::string folder = world.DataHome() + "/Pellanor/settings";
    world.WriteFile(folder + "/services.ini", "[ZRN1]\r\nAccounts=0\r\n");
    // The target of the link entry, checked at the end so that following the link would be
    // noticed.
    world.WriteFile(world.Root() + "/elsewhere.txt", "kept");
    const std::string path = folder + "/" + e.name;
    switch (e.kind) {
      case Kind::File: world.WriteFile(path, "[ZRN1.1]\r\nPassword=copy of the credentials\r\n"); break;
      case Kind::ForeignFile:
        world.WriteFile(path, "not ours");
        ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
        break;
      case Kind::Link: ASSERT_EQ(symlink((world.Root() + "/elsewhere.txt").c_str(), path.c_str()), 0); break;
      case Kind::Folder: fs::create_directories(path); break;
    }
    IniFile ini;
    UseWorld(world, &ini);
    // Changes 0 to 1, because an unchanged value would be skipped and no replace would take place.
    ini.WriteInt("ZRN1", "Accounts", 1);
    EXPECT_EQ(ini.ReadInt("ZRN1", "Accounts", 0), 1) << e.name;
    // symlink_status looks at the entry itself; a plain status would follow the link and report on
    // its target.
    EXPECT_EQ(fs::symlink_status(path).type() == fs::file_type::not_found, e.removed) << e.name;
    EXPECT_EQ(TempWorld::ReadFile(world.Root() + "/elsewhere.txt"), "kept") << e.name;
  }
}

TEST(IniSharing, FilesAboveFourMebibytesAreNeitherReadNorReplaced) {
  constexpr size_t kLimit = 4u << 20;
  struct Case {
    size_t size;
    bool readable;  // its keys read; a change of the same length is written
    bool grows;     // a new key fits below the limit
  };
  // The limit is inclusive: a file of exactly 4194304 bytes is still read. Adding the section and
  // key below takes at least 20 bytes, which fit into the 100 spare bytes of the first row but not
  // into the second.
  const Case cases[] = {{kLimit - 100, true, true}, {kLimit, true, false}, {kLimit + 1, false, false},
                        {kLimit * 3, false, false}};
  for (const Case& c : cases) {
    TempWorld world;
    const std::string head = "[Manager]\r\nDebug=2\r\n; ";
    // The head ends in a comment sign, so the padding is one long comment line. The 2 subtracted
    // is the closing CR LF, which makes the size exact.
    std::string content = head + std::string(c.size - head.size() - 2, 'p') + "\r\n";
    ASSERT_EQ(content.size(), c.size);
    const std::string path = world.DataHome() + "/Pellanor/settings/services.ini";
    world.WriteFile(path, content);
    EXPECT_EQ(ini::ReadInt(path, "Manager", "Debug", 0), c.readable ? 2 : 0) << c.size;
    EXPECT_EQ(ini::WriteString(path, "Manager", "Debug", "3"), c.readable) << c.size;
    // Both texts are seven characters long, so the expected content keeps its size after the
    // accepted write.
    if (c.readable) content.replace(content.find("Debug=2"), 7, "Debug=3");
    IniFile ini;
    UseWorld(world, &ini);
    ini.WriteInt("ZRN1", "Accounts", 4);
    EXPECT_EQ(ini.ReadInt("ZRN1", "Accounts", 0), c.grows ? 4 : 0) << c.size;
    if (!c.grows) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of content.
      EXPECT_TRUE(TempWorld::ReadFile(path) == content) << "replaced: " << c.size;
    }
  }
}

TEST(IniSharing, AHugeSparseFileIsNeverReadWhole) {
  TempWorld world;
  const std::string path = world.DataHome() + "/Pellanor/settings/client.ini";
  world.WriteFile(path, "[Manager]\r\nDebug=1\r\n");
  // The first 20 bytes still hold Debug=1, so a reader that took just the start of the file would
  // return 1 and not the default 7.
  ASSERT_EQ(truncate(path.c_str(), 2LL << 30), 0);  // 2 GiB, almost all of it a hole
  EXPECT_EQ(ini::ReadInt(path, "Manager", "Debug", 7), 7);
  EXPECT_FALSE(ini::WriteString(path, "Manager", "Debug", "2"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A replace would have left a much smaller file, so the unchanged size shows that the refused
  // write did not touch it.
  EXPECT_EQ(st.st_size, 2LL << 30);
}

}  // namespace
