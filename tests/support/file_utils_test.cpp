#include "support/file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/temp_world.h"

namespace {

// Uses lstat, so a link to a folder counts as a link and gives false, as does a missing path.
bool IsFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Saved before the chdir, because TearDown has to leave the world's folder again; later tests
    // in the same process depend on the working folder too.
    oldCwd_ = cwd;
    ASSERT_EQ(chdir(world_.Root().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }
  std::string Path(const std::string& name) const { return world_.Root() + "/" + name; }
  TempWorld world_;
  std::string oldCwd_;
};

TEST_F(FileUtilsTest, MakeFoldersCreatesEachMissingFolderAlongThePath) {
  struct Case {
    const char* name;
    std::string path;
    bool lastIsFile;
    std::vector<std::string> folders;  // relative to the root, must exist afterwards
    std::vector<std::string> absent;
  } cases[] = {
      {"file name not created", Path("A/B/file.bin"), true, {"A", "A/B"}, {"A/B/file.bin"}},
      {"all parts are folders", Path("C/D/file.bin"), false, {"C", "C/D", "C/D/file.bin"}, {}},
      {"relative path", "E/F/x.txt", true, {"E", "E/F"}, {"E/F/x.txt"}},
      {"dot segments resolved by name", Path("G/skip/../H/./y"), true, {"G", "G/H"}, {"G/skip", "G/H/y"}},
      {"a trailing slash names a folder", Path("I/J/"), true, {"I", "I/J"}, {}},
      {"doubled slashes", Path("K//L///z"), true, {"K", "K/L"}, {"K/L/z"}},
  };
  // The cases share one tree, so each uses its own top folder (A, C, E, ...) and cannot pass on
  // folders an earlier case made.
  for (const Case& c : cases) {
    MakeFolders(c.path.c_str(), c.lastIsFile);
    for (const std::string& f : c.folders) EXPECT_TRUE(IsFolder(Path(f))) << c.name << ": " << f;
    // For G/skip/../H/./y the ".." cancels "skip" before anything is created, so G/skip must be
    // absent, while y is the file name and is left out.
    for (const std::string& f : c.absent) EXPECT_FALSE(TempWorld::Exists(Path(f))) << c.name << ": " << f;
  }
  // A file where a folder should be: nothing is created below it, and nothing is reported.
  world_.WriteFile(Path("plain"), "x");
  MakeFolders(Path("plain/sub/f").c_str(), true);
  EXPECT_FALSE(TempWorld::Exists(Path("plain/sub")));
  // Null and empty paths have no result to compare; the test only requires that both calls return.
  MakeFolders(nullptr, true);
  MakeFolders("", false);
}

TEST_F(FileUtilsTest, ClearFolderEmptiesTheTreeAndKeepsTheFolder) {
  world_.WriteFile(Path("tmp/a.bin"), "a");
  world_.WriteFile(Path("tmp/.hidden"), "h");
  world_.WriteFile(Path("tmp/sub/b.bin"), "b");
  world_.WriteFile(Path("tmp/sub/deeper/c.bin"), "c");
  // Made directly, since no file inside it would bring this folder into being; it covers a
  // subfolder with nothing to delete.
  ASSERT_EQ(mkdir(Path("tmp/emptysub").c_str(), 0700), 0);
  world_.WriteFile(Path("outside/keep.bin"), "k");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("tmp/link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink(Path("outside/keep.bin").c_str(), Path("tmp/link-to-file").c_str()), 0);

  ClearFolder(Path("tmp").c_str());
  EXPECT_TRUE(IsFolder(Path("tmp")));
  // rmdir succeeds only on an empty folder, so this one check covers the hidden file, the nested
  // folders and both links.
  EXPECT_EQ(rmdir(Path("tmp").c_str()), 0) << "the folder is left empty";
  EXPECT_EQ(TempWorld::ReadFile(Path("outside/keep.bin")), "k") << "links are removed, not followed";

  // A path that is not a folder, or a link to one, is left alone.
  world_.WriteFile(Path("file"), "f");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("folder-link").c_str()), 0);
  for (const char* name : {"file", "folder-link", "missing"}) ClearFolder(Path(name).c_str());
  EXPECT_EQ(TempWorld::ReadFile(Path("file")), "f");
  EXPECT_TRUE(TempWorld::Exists(Path("outside/keep.bin")));
}

TEST_F(FileUtilsTest, RemoveFolderTreeDeletesLinksNotTheirTargets) {
  world_.WriteFile(Path("outside/keep.bin"), "k");
  world_.WriteFile(Path("_plntmp/123/installer.exe"), "x");
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("_plntmp/123/link").c_str()), 0);
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("toplink").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"tree", Path("_plntmp")}, {"link itself", Path("toplink")}, {"missing", Path("none")}};
  // The link target is checked after every case, so a failure names the call that followed a link.
  // The last path never existed and must simply be tolerated.
  for (const Case& c : cases) {
    RemoveFolderTree(c.path.c_str());
    EXPECT_FALSE(TempWorld::Exists(c.path)) << c.name;
    EXPECT_EQ(TempWorld::ReadFile(Path("outside/keep.bin")), "k") << c.name;
  }
}

TEST(CleanFileName, RewritesTheFileNamePartOnly) {
  struct Case {
    std::string path;
    // Counts the terminator: with 12, "/folder/abcdef" keeps 11 characters and becomes
    // "/folder/abc"; with 1, only the terminator fits and the result is empty.
    size_t bufferSize;
    std::string expected;
  } cases[] = {
      {"/x/a:b?.txt", 64, "/x/a_b_.txt"},
      {"/tmp/\"'*:<>?\\|.bin", 64, "/tmp/_________.bin"},
      {"/a:b/c*d", 64, "/a:b/c_d"},
      {"/dir.v2/file.", 64, "/dir.v2/file"},
      {"/dir/a.b.", 64, "/dir/a.b"},
      {"/dir/.hidden", 64, "/dir/.hidden"},
      {"/dir/archive.tar.gz", 64, "/dir/archive.tar.gz"},
      {"name|x", 64, "name_x"},
      {"back\\slash", 64, "back_slash"},
      {"/dir/", 64, "/dir/"},
      {"/folder/abcdef", 12, "/folder/abc"},
      {"/folder/a?c", 1, ""},
  };
  for (const Case& c : cases) {
    // Large enough for the whole path even when the size passed on is smaller, so the cut is made
    // by CleanFileName and not by the copy. The vector starts zeroed, which terminates the copied
    // text.
    std::vector<char> buffer(std::max<size_t>(c.bufferSize, c.path.size() + 1));
    std::copy(c.path.begin(), c.path.end(), buffer.begin());
    CleanFileName(buffer.data(), c.bufferSize);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.path;
  }
  CleanFileName(nullptr, 10);
}

}  // namespace
