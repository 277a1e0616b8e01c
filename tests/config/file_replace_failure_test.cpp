// Failures of the last steps of a replace, injected into this test program: the program is
// linked with fsync, rename and renameat2 wrapped (tests/config/extra.cmake), and each
// wrapper fails once on request, then passes every call through.
#include "config/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/temp_world.h"

namespace {

// Both fsync values arrive through the one wrapped fsync, which tells them apart by the kind of
// descriptor. Rename stands for rename and renameat2 alike, so a case holds whichever of the two
// the replace calls.
enum class Fault { None, FileFsync, FolderFsync, Rename };
Fault g_fault = Fault::None;
int g_injected = 0;

// Disarming before the return makes one call fail per request, so any cleanup that follows reaches
// the real functions. The count lets a test tell a reached fault from a replace that failed for
// another reason.
bool Inject(Fault which) {
  if (g_fault != which) return false;
  g_fault = Fault::None;
  ++g_injected;
  errno = EIO;
  return true;
}

}  // namespace

extern "C" {
// With the linker's wrap option a call to fsync lands in __wrap_fsync, and __real_fsync names the
// library's own function. C linkage keeps these names unmangled, as the linker needs to match
// them.
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);

int __wrap_fsync(int fd) {
  struct stat st {};
  // Inject stands after the fstat check, so a descriptor that cannot be examined does not use up
  // the armed fault.
  if (fstat(fd, &st) == 0 && Inject(S_ISDIR(st.st_mode) ? Fault::FolderFsync : Fault::FileFsync)) return -1;
  return __real_fsync(fd);
}
int __wrap_rename(const char* from, const char* to) {
  if (Inject(Fault::Rename)) return -1;
  return __real_rename(from, to);
}
int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (Inject(Fault::Rename)) return -1;
  return __real_renameat2(fromDir, from, toDir, to, flags);
}
}

namespace {

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

TEST(FileReplaceFailure, ALateFailureIsReportedAndLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    Fault fault;
    bool oldFile;  // whether a file was there before
  } cases[] = {
      {"fsync of the new file fails", Fault::FileFsync, true},
      {"rename fails", Fault::Rename, true},
      {"fsync of the folder fails", Fault::FolderFsync, true},
      {"fsync of the new file fails, no old file", Fault::FileFsync, false},
      {"rename fails, no old file", Fault::Rename, false},
      {"fsync of the folder fails, no old file", Fault::FolderFsync, false},
  };
  // The NUL is added as a counted string because one inside the literal would end it there.
  const std::string before = "[ZRN1]\r\nAccounts=1\r\n" + std::string(1, '\0') + "binary\xff";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld world;
    const std::string folder = world.Root() + "/settings";
    const std::string path = folder + "/services.ini";
    std::filesystem::create_directories(folder);
    if (c.oldFile) {
      world.WriteFile(path, before);
      // 0600 differs from the 0644 passed to the replace, so the later mode check can tell the old
      // file's mode from the requested one.
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    }
    g_injected = 0;
    // Armed after the setup, so that the setup's own file calls cannot use it up.
    g_fault = c.fault;
    EXPECT_FALSE(ReplaceFileAtomically(path, "[ZRN1]\r\nAccounts=2\r\n", 0644));
    EXPECT_EQ(g_injected, 1) << "the step was reached";
    // A fault that was not reached would otherwise stay armed for the next case.
    g_fault = Fault::None;
    if (c.oldFile) {
      EXPECT_EQ(TempWorld::ReadFile(path), before);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      // The exact list also rules out a temporary or backup file left beside the old one.
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"services.ini"});
    } else {
      EXPECT_TRUE(FolderEntries(folder).empty());
    }
  }
}

TEST(FileReplaceFailure, WithoutAFaultTheNewFileIsInPlace) {
  for (bool oldFile : {true, false}) {
    TempWorld world;
    const std::string folder = world.Root() + "/settings";
    const std::string path = folder + "/services.ini";
    std::filesystem::create_directories(folder);
    if (oldFile) world.WriteFile(path, "old\r\n");
    g_fault = Fault::None;
    EXPECT_TRUE(ReplaceFileAtomically(path, "new\r\n", 0600)) << oldFile;
    EXPECT_EQ(TempWorld::ReadFile(path), "new\r\n") << oldFile;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"services.ini"}) << oldFile;
  }
}

}  // namespace
