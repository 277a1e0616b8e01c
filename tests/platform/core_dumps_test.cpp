// A process that holds a password and crashes leaves no core behind once core dumps are off.
#include "platform/core_dumps.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "testkit/temp_world.h"

namespace {

constexpr char kPassword[] = "Zq8vMARKERpw41";

struct Outcome {
  bool dumped = false;       // the kernel reports a core written
  bool filesHold = false;    // some file in the crash's folder holds the password
  long coreLimit = -1;       // the soft and hard core limits as the child saw them
  long coreHardLimit = -1;
  int dumpable = -1;
};

// A child that keeps the password in memory and aborts in folder.
Outcome CrashHoldingAPassword(const std::string& folder, bool coreDumpsOff) {
  int report[2];
  Outcome outcome;
  if (pipe(report) != 0) return outcome;
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (chdir(folder.c_str()) != 0) _exit(2);
    rlimit limit;
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;  // as a user who allows core dumps would have it
    setrlimit(RLIMIT_CORE, &limit);
    if (coreDumpsOff) DisableCoreDumps();
    getrlimit(RLIMIT_CORE, &limit);
    long values[3] = {static_cast<long>(limit.rlim_cur), static_cast<long>(limit.rlim_max),
                      static_cast<long>(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0))};
    if (write(report[1], values, sizeof values) != static_cast<ssize_t>(sizeof values)) _exit(3);
    close(report[1]);
    volatile char* secret = static_cast<volatile char*>(malloc(sizeof kPassword));
    for (size_t i = 0; i < sizeof kPassword; ++i) secret[i] = kPassword[i];
    signal(SIGABRT, SIG_DFL);
    abort();
  }
  close(report[1]);
  long values[3] = {-1, -1, -1};
  if (read(report[0], values, sizeof values) == static_cast<ssize_t>(sizeof values)) {
    outcome.coreLimit = values[0];
    outcome.coreHardLimit = values[1];
    outcome.dumpable = static_cast<int>(values[2]);
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.dumped = WIFSIGNALED(status) && WCOREDUMP(status);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (TempWorld::ReadFile(entry.path().string()).find(kPassword) != std::string::npos) outcome.filesHold = true;
  return outcome;
}

TEST(CoreDumps, OffForAProcessHoldingAPassword) {
  TempWorld w;
  const std::string off = w.Root() + "/off";
  std::filesystem::create_directories(off);
  Outcome o = CrashHoldingAPassword(off, true);
  EXPECT_EQ(o.coreLimit, 0);
  EXPECT_EQ(o.coreHardLimit, 0) << "a child could raise a soft limit again";
  EXPECT_EQ(o.dumpable, 0);
  EXPECT_FALSE(o.dumped);
  EXPECT_FALSE(o.filesHold);

  // The same crash without the switch shows the check can see a core at all (not under a
  // sanitizer: its terabytes of shadow memory would go into the core).
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "no core dump without the switch under AddressSanitizer";
#endif
  const std::string on = w.Root() + "/on";
  std::filesystem::create_directories(on);
  Outcome control = CrashHoldingAPassword(on, false);
  if (!control.dumped) GTEST_SKIP() << "this system writes no core dumps here (hard limit 0 or core_pattern)";
  EXPECT_NE(control.dumpable, 0);
}

}  // namespace
