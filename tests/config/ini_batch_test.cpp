// Many changes of one settings file with one load and one replace: the file's bytes must be
// exactly those of the same changes written one at a time, and a writer killed between its
// load and its replace leaves the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/ini_document.h"
#include "config/ini_engine.h"
#include "config/ini_file.h"
#include "testkit/temp_world.h"

namespace fs = std::filesystem;

namespace {

struct Change {
  std::string section, key, value;
};

// Order matters within a set: a later change may touch a key that an earlier one added or altered.
// The text before the changes is a string literal in each set, so the pointer stays valid when
// sets are copied.
struct ChangeSet {
  std::string name;
  const char* before;  // null: no file
  std::vector<Change> changes;
};

// A long mixed sequence from a fixed seed: sections and keys that exist and that do not,
// in other letter cases, values that are refused, over a file of mixed line ends.
ChangeSet Shuffled(unsigned seed) {
  // The standard fixes this generator's output for a given seed, so a failing set can be repeated
  // from the seed in its name.
  std::mt19937 random(seed);
  const char* sections[] = {"ZRN1", "zrn1", "ZRN1.1", "Zrn1.2", "Other", " Spaced ", "New"};
  const char* keys[] = {"Login", "LOGIN", "Password", "Accounts", "k", " indented", "x"};
  const char* values[] = {"", "v", "V", "longer value", "  padded  ", "\"quoted\"", "bad\nline", "=eq"};
  ChangeSet set{"shuffled " + std::to_string(seed),
                "; comment\n[ZRN1]\r\nAccounts=1\n  Login = x \r\n\r\n[ZRN1.1]\nLogin=a\r\n;k=c\n[Other]\r\nk=1", {}};
  // The moduli are the array sizes, 7, 7 and 8, and must follow them when an entry is added. The
  // braces also fix the order of the three draws, from left to right, which a plain function call
  // would not.
  for (int i = 0; i < 120; ++i)
    set.changes.push_back({sections[random() % 7], keys[random() % 7], values[random() % 8]});
  return set;
}

std::vector<ChangeSet> ChangeSets() {
  // Each hand-written set is built around one feature of the file format, and its name appears in
  // failure messages. Expected bytes are not listed here, since the tests compare two ways of
  // writing with each other; the engine's own tests hold literal results.
  std::vector<ChangeSet> sets = {
      {"new file", nullptr, {{"ZRN1", "Accounts", "2"}, {"ZRN1.1", "Login", "a"}, {"ZRN1.1", "Password", "p"},
                             {"ZRN1.2", "Login", "b"}, {"ZRN1", "Name", "Z"}}},
      {"empty file", "", {{"S", "k", "1"}, {"S", "j", "2"}}},
      {"new section in a CR LF file", "[ZRN1]\r\nAccounts=1\r\n", {{"ZRN1.1", "Login", "a"}, {"ZRN1.1", "BShop", "b"}}},
      {"changed keys keep their spelling and indentation", "[ZRN1]\r\n  ACCOUNTS =  1  \r\n\tname=old\r\n",
       {{"zrn1", "Accounts", "2"}, {"ZRN1", "Name", "new"}, {"ZRN1", "accounts", "3"}}},
      {"unchanged keys", "[ZRN1]\r\nAccounts=1\r\nName = Z \r\n", {{"ZRN1", "Accounts", "1"}, {"ZRN1", "Name", "Z"}}},
      {"mixed line ends", "[A]\nx=1\r\n[B]\r\ny=2\n\n; end\r\n",
       {{"A", "z", "3"}, {"B", "y", "4"}, {"C", "w", "5"}, {"A", "x", "6"}}},
      {"LF file", "[A]\nx=1\n", {{"A", "y", "2"}, {"B", "z", "3"}}},
      {"no final line end", "[A]\r\nx=1", {{"A", "y", "2"}, {"A", "x", "3"}, {"B", "z", "4"}}},
      {"no line end at all", "[A]", {{"A", "x", "1"}, {"A", "y", "2"}}},
      {"a last line ending in a lone CR", "[A]\nx=1\r", {{"B", "y", "2"}, {"A", "x", "3"}, {"A", "z", "4"}}},
      {"comments, blank lines, keys before any section", "k=outside\n; c\n[A]\n; c2\nx=1\n\n\n[B]\ny=2\n",
       {{"A", "x2", "n"}, {"B", "z", "m"}, {"A", "k", "o"}}},
      {"repeated section: only the first counts", "[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n",
       {{"A", "y", "3"}, {"a", "z", "4"}, {"B", "q", "5"}}},
      {"byte-order mark", "\xEF\xBB\xBF[A]\r\nx=1\r\n", {{"A", "x", "2"}, {"A", "y", "3"}}},
      {"refused changes in between", "[A]\r\nx=1\r\n",
       {{"A", "x", "bad\r\nvalue"}, {"A", "y", "2"}, {"A]", "z", "3"}, {"A", "k=", "4"}, {"A", ";k", "5"}}},
      {"accented names in other cases", "[\xC9t\xE9]\r\ncl\xE9=1\r\n", {{"\xE9T\xC9", "CL\xC9", "2"}, {"\xC9T\xC9", "n", "3"}}},
  };
  for (unsigned seed : {1u, 2u, 3u}) sets.push_back(Shuffled(seed));
  return sets;
}

// Null leaves the path without a file, while an empty string creates a file of zero bytes; the
// sets use both.
void WriteBefore(const TempWorld& world, const std::string& path, const char* before) {
  if (before) world.WriteFile(path, before);
}

TEST(IniBatch, BytesAreThoseOfKeyByKeyWrites) {
  for (const ChangeSet& set : ChangeSets()) {
    TempWorld world;
    const std::string oneByOne = world.Root() + "/one.ini", batch = world.Root() + "/batch.ini";
    WriteBefore(world, oneByOne, set.before);
    WriteBefore(world, batch, set.before);
    // Results are ignored on purpose, as some changes are meant to be refused. What counts is that
    // Set leaves out the same ones, which the byte comparison shows.
    for (const Change& c : set.changes) ini::WriteString(oneByOne, c.section.c_str(), c.key.c_str(), c.value);

    ini::Document doc;
    // Load has to succeed for the set without a file too, so a missing file counts as an empty
    // document and not as an error.
    ASSERT_TRUE(doc.Load(batch)) << set.name;
    for (const Change& c : set.changes) doc.Set(c.section.c_str(), c.key.c_str(), c.value);
    ASSERT_TRUE(ini::Save(batch, doc)) << set.name;
    EXPECT_EQ(TempWorld::ReadFile(batch), TempWorld::ReadFile(oneByOne)) << set.name;
    // Reads inside the batch give what the file gives.
    for (const Change& c : set.changes)
      EXPECT_EQ(ini::ReadString(doc, c.section.c_str(), c.key.c_str(), "<absent>"),
                ini::ReadString(oneByOne, c.section.c_str(), c.key.c_str(), "<absent>"))
          << set.name << " " << c.section << "/" << c.key;
  }
}

// The same through IniFile, whose writes skip values that a read already gives (from the
// user copy or the base copy).
TEST(IniBatch, IniFileBatchWritesTheSameFileWithOneReplace) {
  for (const ChangeSet& set : ChangeSets()) {
    TempWorld world;
    const std::string base = world.ProgramDir() + "settings";
    world.WriteFile(base + "/s.ini", "[ZRN1]\r\nName=Z\r\nAccounts=3\r\n[A]\r\ny=2\r\n");
    // The first object writes each change straight to its file, the second collects them in a
    // batch. They have separate user folders but share the base copy, so both skip writes against
    // the same values.
    IniFile files[2];
    for (int i = 0; i < 2; ++i) {
      const std::string user = world.Root() + "/user" + std::to_string(i);
      fs::create_directories(user);
      WriteBefore(world, user + "/s.ini", set.before);
      files[i].SetUserFolder(user.c_str());
      files[i].SetBaseFolder(base.c_str());
      files[i].SetFileName("s.ini");
      files[i].noCreate = 1;
    }
    for (const Change& c : set.changes) files[0].WriteString(c.section.c_str(), c.key.c_str(), c.value);
    ASSERT_TRUE(files[1].BeginBatch()) << set.name;
    // Inside the batch each write must be compared with the pending values, not with the file on
    // disk. Otherwise a change that puts an old value back after another change would be skipped,
    // and the two files would differ.
    for (const Change& c : set.changes) files[1].WriteString(c.section.c_str(), c.key.c_str(), c.value);
    ASSERT_TRUE(files[1].CommitBatch()) << set.name;
    EXPECT_FALSE(files[1].InBatch());
    EXPECT_EQ(TempWorld::ReadFile(files[1].UserPath()), TempWorld::ReadFile(files[0].UserPath())) << set.name;
  }
}

// A writer killed at a chosen point between its load and its replace: the file is the old
// one, whole, and the next writer gets the lock and writes.
TEST(IniBatch, AWriterKilledBeforeItsReplaceLeavesTheOldFile) {
  // The last point adds an inner batch that is begun and committed while the outer one is still
  // open; that inner commit must not replace the file.
  enum class Point { AfterLoad, AfterEveryChange, InsideANestedBatch };
  for (Point point : {Point::AfterLoad, Point::AfterEveryChange, Point::InsideANestedBatch}) {
    TempWorld world;
    const std::string user = world.DataHome() + "/Pellanor/settings";
    const std::string before = "[ZRN1]\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=kept\r\n";
    world.WriteFile(user + "/services.ini", before);
    // Shared by the killed writer and the one after it, so that both work on the same file.
    auto configure = [&](IniFile* ini) {
      ini->SetUserFolder(user.c_str());
      ini->SetFileName("services.ini");
      ini->noCreate = 1;
    };
    // The child reports through this pipe that it has reached its point, so the kill does not
    // depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit or by the signal, so it does not run the destructors of objects
    // copied from the parent or go on with the remaining tests.
    if (pid == 0) {
      IniFile ini;
      configure(&ini);
      bool ok = ini.BeginBatch();
      if (point != Point::AfterLoad) {
        for (int k = 1; k <= 50; ++k) ini.WriteString(("ZRN1." + std::to_string(k)).c_str(), "Login", "new");
        ini.WriteInt("ZRN1", "Accounts", 50);
      }
      if (point == Point::InsideANestedBatch) ok = ini.BeginBatch() && ini.CommitBatch() && ok;
      char byte = ok ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      // Keeps the batch open, with nothing committed, until the signal comes. SIGKILL cannot be
      // caught, so no cleanup code runs in the child.
      pause();
      _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // and fail the assertion instead of blocking forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, 'y');
    kill(pid, SIGKILL);
    int status = 0;
    // Once the child has been waited for, its descriptors are closed, so the checks and the next
    // writer do not race with a process that is still ending.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(TempWorld::ReadFile(user + "/services.ini") == before) << static_cast<int>(point);

    IniFile next;
    configure(&next);
    // Written without a batch, so the value must be in the file at once. The Login of the other
    // section shows that the old content was carried over and none of the killed writer's "new"
    // values got in.
    next.WriteInt("ZRN1", "Accounts", 2);
    EXPECT_EQ(next.ReadInt("ZRN1", "Accounts", 0), 2) << static_cast<int>(point);
    EXPECT_EQ(next.ReadString("ZRN1.1", "Login", ""), "kept");
  }
}

TEST(IniBatch, ABatchIsRefusedWhenTheWrittenCopyCannotBeRead) {
  TempWorld world;
  const std::string user = world.DataHome() + "/Pellanor/settings";
  fs::create_directories(user + "/services.ini");  // a folder where the file belongs
  IniFile ini;
  ini.SetUserFolder(user.c_str());
  ini.SetFileName("services.ini");
  ini.noCreate = 1;
  // The load fails because the path is a folder. A refused begin opens no batch, and a commit
  // without an open batch returns false as well.
  EXPECT_FALSE(ini.BeginBatch());
  EXPECT_FALSE(ini.InBatch());
  EXPECT_FALSE(ini.CommitBatch());
}

}  // namespace
