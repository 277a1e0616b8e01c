#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/sealed_program.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace {

// How long OpenWithShell waits for xdg-open's verdict.
constexpr int kShellOpenWaitMs = 3000;
// Step of the fallback wait on kernels without pidfd.
constexpr long kPollStepNs = 5 * 1000 * 1000;

// What the child reports through the status pipe when it cannot start the program.
struct StartFailure {
  int stage;  // kStageChdir or kStageExec
  int error;  // errno
};
constexpr int kStageChdir = 1;
constexpr int kStageExec = 2;

// Collects pid if it ends within timeoutMs; true with *status then.
bool WaitForPid(int pid, int timeoutMs, int* status) {
  auto collect = [&]() {
    int r;
    do r = waitpid(pid, status, WNOHANG); while (r < 0 && errno == EINTR);
    return r == pid || (r < 0 && errno == ECHILD);
  };
  if (collect()) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
#ifdef SYS_pidfd_open
  UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.Get() >= 0) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return collect();
      pollfd p = {pidfd.Get(), POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(left));
      if (r > 0 || (r < 0 && errno != EINTR)) return collect();
    }
  }
#endif
  while (std::chrono::steady_clock::now() < deadline) {
    timespec step = {0, kPollStepNs};
    nanosleep(&step, nullptr);
    if (collect()) return true;
  }
  return false;
}

// Runs in the forked child before the program starts: only async-signal-safe calls.
[[noreturn]] void ReportAndExit(int pipeFd, int stage) {
  StartFailure failure = {stage, errno};
  ssize_t ignored = write(pipeFd, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

void ResetSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s) {
    // The C library keeps the first real-time signals for itself and refuses to change
    // them; a sanitizer's wrapper of signal() does not refuse, and leaves them ignored.
    if (s >= __SIGRTMIN && s < SIGRTMIN) continue;
    if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
  }
}

}  // namespace

ChildProcess::~ChildProcess() { Reap(); }

// --- security-critical: starts the verified image and nothing else ---
bool ChildProcess::Start(const SealedProgram& program, const std::vector<std::string>& argv,
                         const std::string& folder, std::string* error) {
  if (!Reap()) {
    *error = "a child is still running";
    return false;
  }
  if (!program.IsValid() || !program.IsSealed()) {
    *error = "program image is not sealed";
    return false;
  }
  if (argv.empty()) {
    *error = "no program name";
    return false;
  }
  // Everything the child needs is prepared before fork: it must not allocate.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir = folder.empty() ? "." : folder.c_str();
  const int image = program.Fd();

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  int pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    ResetSignals();
    setpgid(0, 0);
    if (chdir(dir) != 0) ReportAndExit(writeEnd.Get(), kStageChdir);
    // Keep the image open across exec: a "#!" script is read back through /dev/fd/N.
    if (fcntl(image, F_SETFD, 0) != 0) ReportAndExit(writeEnd.Get(), kStageExec);
    fexecve(image, args.data(), environ);
    ReportAndExit(writeEnd.Get(), kStageExec);
  }
  writeEnd.Reset();

  // The pipe closes at a successful exec; a report means the start failed.
  StartFailure failure = {};
  ssize_t n;
  do n = read(readEnd.Get(), &failure, sizeof failure); while (n < 0 && errno == EINTR);
  if (n > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    status_ = status;
    *error = std::string(failure.stage == kStageChdir ? "cannot enter " + folder : "cannot start the program") +
             ": " + std::strerror(failure.error);
    return false;
  }
  pid_ = pid;
  return true;
}

bool ChildProcess::Reap() { return WaitForExit(0); }

int ChildProcess::ExitCode() const {
  if (status_ < 0) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return true;
  int status = 0;
  if (!WaitForPid(pid_, timeoutMs, &status)) return false;
  status_ = status;
  pid_ = 0;
  return true;
}

void ChildProcess::Terminate(int graceMs) {
  if (Reap()) return;
  int status = 0;
  kill(pid_, SIGTERM);
  if (!WaitForPid(pid_, graceMs, &status)) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  }
  status_ = status;
  pid_ = 0;
}

bool OpenWithShell(const std::string& path, const std::string& params, const std::string& folder,
                   std::string* error) {
  (void)params;  // xdg-open takes the path alone
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* args[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  int r = posix_spawnp(&pid, "xdg-open", &actions, &attributes, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (r != 0) return fail(std::string("xdg-open: ") + std::strerror(r));
  int status = 0;
  if (!WaitForPid(pid, kShellOpenWaitMs, &status)) return true;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  return fail("xdg-open could not open " + path);
}
