/*
 * Checks that a named lock is granted or refused at once, shuts out other objects and processes
 * while held, and keeps its file in a predictable folder. Tests build a TempWorld first and then
 * use RuntimeDir to set the variable that chooses the folder, so both must exist before a lock is
 * tried. Locks are declared last and therefore released first, while the folder and the variable
 * are still in place.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testkit/temp_world.h"

namespace {

// Points XDG_RUNTIME_DIR somewhere for one test (or removes it) and restores it after.
class RuntimeDir {
 public:
  explicit RuntimeDir(const char* value) {
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* old = getenv("XDG_RUNTIME_DIR")) had_ = true, old_ = old;
    if (value) setenv("XDG_RUNTIME_DIR", value, 1); else unsetenv("XDG_RUNTIME_DIR");
  }
  ~RuntimeDir() { if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR"); }

 private:
  // Tells a variable that was unset from one that was set but empty.
  bool had_ = false;
  std::string old_;
};

TEST(NamedLock, TheLockFileGoesToTheFirstUsableFolder) {
  TempWorld world;
  const std::string runtime = world.Root() + "/run";
  // Ends in a slash while the runtime folder does not; the expected paths hold a single slash
  // either way.
  const std::string fallback = world.Root() + "/data/";
  world.WriteFile(runtime + "/keep", "");
  world.WriteFile(fallback + "keep", "");
  struct Case { const char* what; const char* runtimeDir; std::string fallback; std::string expected; };
  const Case cases[] = {
      {"runtime folder", runtime.c_str(), fallback, runtime + "/PellanorGetAccountList.lock"},
      {"no runtime folder", nullptr, fallback, fallback + "PellanorGetAccountList.lock"},
      {"runtime folder missing", "/nonexistent-runtime-folder", fallback, fallback + "PellanorGetAccountList.lock"},
      {"relative runtime folder", "run", fallback, fallback + "PellanorGetAccountList.lock"},
      {"no fallback either", nullptr, "", world.DataHome() + "/PellanorGetAccountList.lock"},
  };
  for (const auto& c : cases) {
    // Lives for one row. The lock declared after it is released first, so the next row can take
    // the same fallback file again.
    RuntimeDir env(c.runtimeDir);
    NamedLock lock("PellanorGetAccountList", c.fallback);
    ASSERT_TRUE(lock.TryLock()) << c.what;
    EXPECT_EQ(lock.Path(), c.expected) << c.what;
    struct stat st;
    ASSERT_EQ(stat(c.expected.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
  }
}

TEST(NamedLock, OneHolderAtATimeWithoutWaiting) {
  TempWorld world;
  RuntimeDir env(world.Root().c_str());
  NamedLock first("PellanorGetAccountList");
  NamedLock second("PellanorGetAccountList");
  NamedLock other("SomethingElse");
  ASSERT_TRUE(first.TryLock());
  EXPECT_TRUE(first.TryLock());  // already held by this object
  EXPECT_FALSE(second.TryLock());
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(other.TryLock());
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
  {
    NamedLock scoped("SomethingElse2");
    EXPECT_TRUE(scoped.TryLock());
  }
  NamedLock again("SomethingElse2");
  EXPECT_TRUE(again.TryLock());  // released with its owner
}

TEST(NamedLock, AnotherProcessDoesNotGetItWhileItIsHeld) {
  TempWorld world;
  RuntimeDir env(world.Root().c_str());
  NamedLock held("PellanorGetAccountList");
  ASSERT_TRUE(held.TryLock());
  // The first child runs while the lock is held and must exit with 3; the unlock at the end of
  // that round lets the second child exit with 0.
  for (bool expectLock : {false, true}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      NamedLock lock("PellanorGetAccountList");
      // _exit skips the destructors of the objects copied by fork, so the child does not clean up
      // the folder its parent still uses.
      _exit(lock.TryLock() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), expectLock ? 0 : 3);
    held.Unlock();
  }
}

TEST(NamedLock, NamesCannotLeaveTheFolder) {
  TempWorld world;
  RuntimeDir env(world.Root().c_str());
  NamedLock lock("../escape/name");
  ASSERT_TRUE(lock.TryLock());
  // Both slashes and the leading dot become underscores, while the second dot stays: "../" turns
  // into "_._".
  EXPECT_EQ(lock.Path(), world.Root() + "/_._escape_name.lock");
}

}  // namespace
