// What the shared sources' "same file" checks and locks rest on, through platform/sys.h
// under Wine: a file's identity (st_dev, st_ino) and flock's one lock per descriptor.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/sys.h"
#include "support/private_folder.h"
#include "temp_folder.h"

namespace {

// The returned path ends in a backslash, so callers append a file name directly; the case that
// needs the folder's own name cuts that last character off again.
std::string FreshFolder(const char* what) {
  std::string folder = FreshTempFolder(std::string(what) + "-");
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

// Both fields count: a file number is unique only within its volume, so equal st_ino values on two
// volumes are still two files.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// O_EXCL refuses a name that already exists, so a descriptor from here always belongs to a newly
// made file. The caller closes it, and a negative result means nothing was written.
int Make(const std::string& path, const char* text) {
  int fd = sys::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) _write(fd, text, static_cast<unsigned>(std::strlen(text)));
  return fd;
}

// gtest's ASSERT macros cannot be used in a function that returns a value, so a failed call is
// recorded by EXPECT and the test goes on with the zeroed struct.
struct stat Held(int fd) {
  struct stat st {};
  EXPECT_EQ(0, sys::FileStat(fd, &st));
  return st;
}

struct stat Named(int dirFd, const std::string& name, int flags = AT_SYMLINK_NOFOLLOW) {
  struct stat st {};
  EXPECT_EQ(0, sys::FileStatAt(dirFd, name.c_str(), &st, flags)) << name;
  return st;
}

TEST(WindowsFileIdentity, EachFileHasItsOwnAndKeepsIt) {
  const std::string folder = FreshFolder("identity");
  int a = Make(folder + "a", "first");
  int b = Make(folder + "b", "second");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  int again = sys::Open((folder + "a").c_str(), O_RDONLY);
  ASSERT_GE(again, 0);
  UniqueFd dir(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(dir.Valid());
  UniqueFd otherDir(sys::Open((folder + "..").c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(otherDir.Valid());
  // Taken once and kept by value: it is compared again after the descriptor is closed and the name
  // "a" has passed to another file.
  const struct stat heldA = Held(a);
  EXPECT_NE(0u, static_cast<unsigned>(heldA.st_dev)) << "no volume serial number";

  struct Case {
    const char* what;
    struct stat x, y;
    bool same;
  } cases[] = {
      {"two different files", heldA, Held(b), false},
      {"two opens of one file", heldA, Held(again), true},
      {"an open file and its name", heldA, Named(dir.Get(), "a"), true},
      {"an open file and its name, followed", heldA, Named(AT_FDCWD, folder + "a", 0), true},
      {"an open file and another's name", heldA, Named(dir.Get(), "b"), false},
      {"a folder's descriptor and its name", Held(dir.Get()), Named(AT_FDCWD, folder.substr(0, folder.size() - 1)),
       true},
      {"a folder and its parent", Held(dir.Get()), Held(otherDir.Get()), false},
      {"a folder and a file in it", Held(dir.Get()), heldA, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.same, SameFile(c.x, c.y)) << c.what << ": " << c.x.st_dev << "/" << c.x.st_ino << " against "
                                          << c.y.st_dev << "/" << c.y.st_ino;
  sys::Close(a);
  sys::Close(again);
  sys::Close(b);

  // A file put in the place of another under the same name is another file.
  int fresh = Make(folder + "a.new", "replacement");
  ASSERT_GE(fresh, 0);
  sys::Close(fresh);
  // "a.new" was made while the first "a" still existed, so the two could not share a file number.
  // Deleting "a" first could let the file system give its number out again.
  ASSERT_EQ(0, sys::Rename((folder + "a.new").c_str(), (folder + "a").c_str()));
  EXPECT_FALSE(SameFile(heldA, Named(dir.Get(), "a")));
  // Both folder descriptors go before the tree is removed, since an open folder cannot be removed
  // under its descriptor.
  dir.Reset();
  otherDir.Reset();
  RemoveTreeAtPath(folder);
}

TEST(WindowsFileLock, ADescriptorsLockChangesBetweenSharedAndExclusive) {
  const std::string folder = FreshFolder("flock");
  const std::string path = folder + "lock";
  // Two separate opens of one path, because a flock lock belongs to the open file: the two can
  // refuse each other even within this one process.
  UniqueFd mine(Make(path, ""));
  UniqueFd other(sys::Open(path.c_str(), O_RDWR));
  ASSERT_TRUE(mine.Valid());
  ASSERT_TRUE(other.Valid());
  // The steps run in order on the state the earlier ones left. After "another descriptor, shared,
  // now" both hold the lock shared, so making mine exclusive is refused until the other lets go.
  // LOCK_NB makes a refusal return at once; without it this single thread would wait for a lock
  // that only it can release.
  struct Step {
    const char* what;
    int fd;
    int operation;
    bool granted;
  } steps[] = {
      {"shared", mine.Get(), LOCK_SH | LOCK_NB, true},
      {"shared again", mine.Get(), LOCK_SH | LOCK_NB, true},
      {"shared made exclusive, no one else holding it", mine.Get(), LOCK_EX | LOCK_NB, true},
      {"exclusive again", mine.Get(), LOCK_EX | LOCK_NB, true},
      {"another descriptor, shared", other.Get(), LOCK_SH | LOCK_NB, false},
      {"exclusive made shared", mine.Get(), LOCK_SH | LOCK_NB, true},
      {"another descriptor, shared, now", other.Get(), LOCK_SH | LOCK_NB, true},
      {"shared made exclusive while another holds it shared", mine.Get(), LOCK_EX | LOCK_NB, false},
      {"the other lets go", other.Get(), LOCK_UN, true},
      {"letting go of nothing", other.Get(), LOCK_UN, true},
      {"exclusive once alone", mine.Get(), LOCK_EX | LOCK_NB, true},
      {"let go", mine.Get(), LOCK_UN, true},
      {"another descriptor, exclusive", other.Get(), LOCK_EX | LOCK_NB, true},
  };
  for (const Step& s : steps) EXPECT_EQ(s.granted, sys::Flock(s.fd, s.operation) == 0) << s.what;
  mine.Reset();
  other.Reset();
  RemoveTreeAtPath(folder);
}

}  // namespace
