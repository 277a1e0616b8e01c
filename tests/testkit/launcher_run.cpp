#include "testkit/launcher_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

pid_t SpawnWithEnv(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int stdoutFd) {
  // An extra entry replaces the inherited one of its name (getenv finds the first).
  auto overridden = [&](const char* entry) {
    for (const std::string& extra : extraEnv) {
      size_t eq = extra.find('=');
      if (eq != std::string::npos && std::strncmp(entry, extra.c_str(), eq + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.push_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

// Waits for pid with a deadline; the exit code, 128 + signal, or -1 when still running.
int WaitPid(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A launcher ended by SIGKILL (9) gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // -2 means there was no such child to wait for; callers take only -1 as still running.
    if (r < 0 && errno != EINTR) return -2;
    // Checked after waitpid, so a time-out of 0 makes exactly one non-blocking check.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string LauncherProgramPath() { return LAUNCHER_BINARY_DIR "/pellanor-launcher"; }
std::string AccessibilityModulePath() { return LAUNCHER_BINARY_DIR "/pellanor-accessibility.so"; }
std::string NotifyProgramPath() { return LAUNCHER_BINARY_DIR "/tools/notify/pellanor-notify"; }
std::string DemoFilesFolder() { return LAUNCHER_BINARY_DIR "/demo/files"; }
std::string DemoCaCertificate() { return LAUNCHER_BINARY_DIR "/demo/pki/ca.pem"; }

std::vector<std::string> DemoStandinArgs(const std::string& programDir, const std::string& filesFolder) {
  return {"--write-settings", programDir, "--files", filesFolder, "--publisher", "Pellanor Installer",
          "--trust-anchors", DemoCaCertificate()};
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so it runs at least once even with a time-out of
  // 0.
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string RunCapture(const std::vector<std::string>& argv, int* rc, int timeoutMs) {
  return RunCaptureWithEnv(argv, {}, rc, timeoutMs);
}

std::string RunCaptureWithEnv(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int* rc,
                              int timeoutMs) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    if (rc) *rc = -1;
    return "";
  }
  pid_t pid = SpawnWithEnv(argv, extraEnv, fds[1]);
  close(fds[1]);
  std::string out;
  char buf[4096];
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int code = pid ? WaitPid(pid, 2000) : -1;
  if (code == -1 && pid) {
    kill(pid, SIGKILL);
    WaitPid(pid, 2000);
  }
  if (rc) *rc = code;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

LauncherRun::LauncherRun(const TempWorld& world, const std::string& programDir) {
  program_ = programDir + "pellanor-launcher";
  fs::copy_file(LauncherProgramPath(), program_, fs::copy_options::overwrite_existing);
  // Beside the program, as the package installs it.
  fs::copy_file(AccessibilityModulePath(), programDir + "pellanor-accessibility.so",
                fs::copy_options::overwrite_existing);
  fs::create_directories(world.DataHome() + "/Pellanor/settings");
  fs::create_directories(world.DataHome() + "/pellanor/logs");
}

LauncherRun::LauncherRun(const TempWorld& world, const Installed& installed) {
  program_ = installed.program;
  fs::create_directories(world.DataHome() + "/Pellanor/settings");
  fs::create_directories(world.DataHome() + "/pellanor/logs");
}

LauncherRun::~LauncherRun() {
  // A wait of 0 ms reaps a launcher that has already ended and returns -1 only for one still
  // running.
  if (pid_ > 0 && WaitPid(pid_, 0) == -1) {
    kill(pid_, SIGKILL);
    WaitPid(pid_, 5000);
  }
}

std::vector<std::string> LauncherRun::DisplayEnv() const {
  if (display_.empty()) return {};
  return {"DISPLAY=" + display_};
}

bool LauncherRun::Start(const std::vector<std::string>& extraEnv, int timeoutMs) {
  std::vector<std::string> env = extraEnv;
  for (const std::string& e : DisplayEnv()) env.push_back(e);
  pid_ = SpawnWithEnv({program_}, env, -1);
  if (!pid_) {
    error_ = "the launcher could not be started";
    return false;
  }
  std::string pid = std::to_string(pid_);
  bool found = WaitUntil(
      [&] {
        window_ = RunCaptureWithEnv({"xdotool", "search", "--onlyvisible", "--pid", pid}, DisplayEnv(), nullptr, 2000);
        window_ = window_.substr(0, window_.find('\n'));
        return !window_.empty() || !Running();
      },
      timeoutMs);
  if (!found || window_.empty()) {
    error_ = "no mapped launcher window appeared";
    return false;
  }
  return true;
}

bool LauncherRun::Xdo(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  for (const std::string& a : args) argv.push_back(a == "%W" ? window_ : a);
  int rc = 0;
  RunCaptureWithEnv(argv, DisplayEnv(), &rc);
  return rc == 0;
}

// The click lands where the pointer is, so the move comes before it; the chain stops at the first
// xdotool call that fails.
bool LauncherRun::Click(int x, int y) const {
  // Without a window manager nothing moves the keyboard focus to the clicked window, as a
  // window manager would: give it to the window first.
  return Xdo({"windowfocus", "--sync", "%W"}) &&
         Xdo({"mousemove", "--window", "%W", std::to_string(x), std::to_string(y)}) && Xdo({"click", "1"});
}

bool LauncherRun::Type(const std::string& utf8Text) const { return Xdo({"type", "--delay", "20", utf8Text}); }

bool LauncherRun::Key(const std::string& keysym) const { return Xdo({"key", keysym}); }

int LauncherRun::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int code = WaitPid(pid_, timeoutMs);
  // The child is reaped, so its id must not be used again. A second call returns -1.
  if (code != -1) pid_ = 0;
  return code;
}

// Reaps an ended launcher and drops its exit code, so WaitForExit returns -1 afterwards; a test
// that needs the code calls WaitForExit without asking here first.
bool LauncherRun::Running() {
  if (pid_ <= 0) return false;
  int code = WaitPid(pid_, 0);
  if (code == -1) return true;
  pid_ = 0;
  return false;
}
