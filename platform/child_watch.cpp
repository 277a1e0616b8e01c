#include "platform/child_watch.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_process.h"

namespace {

// The self-pipe of the SIGCHLD fallback: the handler writes a byte, the event loop's wait
// wakes on the read end. Made once and kept for the process.
int g_sigchldPipe[2] = {-1, -1};

void OnSigchld(int) {
  const int saved = errno;
  const char byte = 0;
  ssize_t ignored = write(g_sigchldPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

bool SigchldPipe(std::string* error) {
  if (g_sigchldPipe[0] >= 0) return true;
  if (pipe2(g_sigchldPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = OnSigchld;
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGCHLD, &action, nullptr) != 0) {
    *error = std::string("sigaction: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void OnReady(int, void* data) { static_cast<ChildExitWatch*>(data)->Notify(); }

}  // namespace

ChildExitWatch::~ChildExitWatch() { Stop(); }

bool ChildExitWatch::Watch(ChildProcess* child, Handler onExit, std::string* error) {
  Stop();
  if (!child || child->Pid() <= 0) {
    *error = "no child runs";
    return false;
  }
  int fd = -1;
#ifdef SYS_pidfd_open
  if (mechanism_ == Mechanism::Best) {
    fd = static_cast<int>(syscall(SYS_pidfd_open, child->Pid(), 0));
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
#endif
  selfPipe_ = fd < 0;
  if (selfPipe_) {
    if (!SigchldPipe(error)) return false;
    fd = g_sigchldPipe[0];
  }
  source_ = fd;
  child_ = child;
  onExit_ = std::move(onExit);
  Fl::add_fd(fd, FL_READ, OnReady, this);
  // A child that ended before the watch began has already sent its signal: look once.
  if (selfPipe_) OnSigchld(SIGCHLD);
  return true;
}

void ChildExitWatch::Stop() {
  if (source_ < 0) return;
  Fl::remove_fd(static_cast<int>(source_));
  if (!selfPipe_) close(static_cast<int>(source_));
  source_ = -1;
  child_ = nullptr;
  onExit_ = nullptr;
}

void ChildExitWatch::Notify() {
  if (!child_) return;
  if (selfPipe_) {
    char drain[64];
    while (read(static_cast<int>(source_), drain, sizeof drain) > 0) {
    }
  }
  // A pidfd is readable once the child has ended; the self-pipe wakes for any child.
  if (!child_->Reap()) return;
  Handler handler = std::move(onExit_);
  Stop();
  if (handler) handler();
}

std::string ExitDescription(const ChildProcess& child) {
  const int status = child.WaitStatus();
  if (status >= 0 && WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "exit code " + std::to_string(child.ExitCode());
}

// Linux waits in FLTK's own loop, which watches the descriptor itself.
void WaitForMessageOrChildExit() { Fl::wait(1e20); }
