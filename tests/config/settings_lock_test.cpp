/*
 * Checks the lock that goes with a settings folder: where its file lies, how long Acquire waits,
 * and when the lock is given up. OtherHolder forks a process that takes an flock, reports over one
 * pipe and keeps the lock until a byte arrives on a second one, so the waiting test meets real
 * contention. The sharing test instead probes the same file through a fresh descriptor with
 * LOCK_NB.
 */
#include "config/settings_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "testkit/temp_world.h"

namespace {

// Another process holding the lock file until it reads a byte from the pipe.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& lockPath) {
    int held[2];
    if (pipe(held) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
      // The child opens the file itself after the fork, so the lock belongs to it alone and ends
      // with its exit. The parent reads 'y' only once flock has succeeded.
      char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(held[1], &byte, 1) != 1 || read(release_[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    close(held[1]);
    char byte = 0;
    ok_ = pid_ > 0 && read(held[0], &byte, 1) == 1 && byte == 'y';
    close(held[0]);
  }
  ~OtherHolder() { Release(); }
  bool Ok() const { return ok_; }
  void Release() {
    if (pid_ <= 0) return;
    char byte = 'r';
    if (write(release_[1], &byte, 1) != 1) kill(pid_, SIGKILL);
    int status = 0;
    // The kernel drops the lock when the child exits, so waiting for that exit means the file is
    // free by the time Release returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool ok_ = false;
};

TEST(SettingsLock, LiesBesideTheSettingsFolder) {
  EXPECT_EQ(SettingsLock::PathFor("data/Pellanor/settings"), "data/Pellanor/settings.lock");
  EXPECT_EQ(SettingsLock::PathFor("/data/Pellanor/settings/"), "/data/Pellanor/settings.lock");
}

TEST(SettingsLock, WaitsABoundedTimeForAnotherHolder) {
  TempWorld world;
  const std::string path = world.Root() + "/settings.lock";
  OtherHolder other(path);
  ASSERT_TRUE(other.Ok());
  SettingsLock lock(path);
  EXPECT_FALSE(lock.Acquire(50));
  EXPECT_FALSE(lock.Held());
  other.Release();
  EXPECT_TRUE(lock.Acquire(5000));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsLock, IsSharedWithinTheProcessAndReleasedByItsLastHolder) {
  TempWorld world;
  const std::string path = world.Root() + "/settings.lock";
  {
    SettingsLock outer(path), inner(path);
    ASSERT_TRUE(outer.Acquire(0));
    EXPECT_TRUE(inner.Acquire(0));  // never waits for itself
    inner.Release();
    // An flock belongs to the open file description, not to the process, so this second open
    // conflicts just as another process would.
    int fd = open(path.c_str(), O_RDWR);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);  // still held by outer
    close(fd);
  }
  int fd = open(path.c_str(), O_RDWR);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST(SettingsLock, ALockFileThatCannotBeMadeIsNoLock) {
  TempWorld world;
  SettingsLock lock(world.Root() + "/missing/settings.lock");
  EXPECT_FALSE(lock.Acquire(0));
  SettingsLock none("");
  EXPECT_FALSE(none.Acquire(0));
}

}  // namespace
