// Notice of a child's end from inside the event loop's own wait, so nothing polls: on
// Linux a pidfd of the child (or, on a kernel without pidfd, a SIGCHLD self-pipe) is one
// more descriptor of FLTK's wait; on Windows the process handle is one more object of the
// modal loop's MsgWaitForMultipleObjects (WaitForMessageOrChildExit).
#pragma once

#include <functional>
#include <string>

class ChildProcess;

class ChildExitWatch {
 public:
  using Handler = std::function<void()>;
  // How Linux learns of the end: a pidfd where the kernel has one (Best), else the SIGCHLD
  // self-pipe, which Signal asks for everywhere (the form older kernels get). Windows
  // always waits on the process handle.
  enum class Mechanism { Best, Signal };

  explicit ChildExitWatch(Mechanism mechanism = Mechanism::Best) : mechanism_(mechanism) {}
  ~ChildExitWatch();  // stops watching
  ChildExitWatch(const ChildExitWatch&) = delete;
  ChildExitWatch& operator=(const ChildExitWatch&) = delete;

  // Calls onExit once, from the event loop, when the running child has ended; the child is
  // reaped by then (its WaitStatus and ExitCode tell how it ended). False with *error when
  // no child runs or nothing can watch it. Watching again replaces the earlier watch.
  bool Watch(ChildProcess* child, Handler onExit, std::string* error);
  void Stop();
  bool Watching() const { return child_ != nullptr; }
  ChildProcess* Child() const { return child_; }

  // Called by the event loop's wait when the watched descriptor or handle is ready.
  void Notify();

 private:
  Mechanism mechanism_;
  ChildProcess* child_ = nullptr;
  Handler onExit_;
  long long source_ = -1;  // Linux: the pidfd or the self-pipe's read end; Windows: unused
  bool selfPipe_ = false;
};

// How the last child ended, for the logs: "exit code N", or "killed by signal S (NAME)".
std::string ExitDescription(const ChildProcess& child);

// Windows: the modal loop's wait. Returns once a message is queued, after running the
// handler of every watched child that has ended meanwhile.
void WaitForMessageOrChildExit();
