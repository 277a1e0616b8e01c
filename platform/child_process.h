// A program started from its sealed, verified image, and the shell's "open".
//
// The child changes to the given folder and runs the sealed memory file with fexecve, with
// an argument vector: each option and each value is its own element, so no text inside a
// value can ever add arguments. The parent keeps the pid and always reaps the child.
#pragma once

#include <string>
#include <vector>

class SealedProgram;

class ChildProcess {
 public:
  // How long a terminated child may take to end by itself before it is killed.
  static constexpr int kTerminateGraceMs = 500;

  ChildProcess() = default;
  // Reaps an ended child without waiting; a child still running is left running (end it
  // with Terminate first when it must not outlive the owner).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the sealed program; argv[0] is the name the program sees. The child starts with
  // default signal handling in a process group of its own (a Ctrl+C meant for the launcher's
  // terminal does not reach it). The image's descriptor is passed on open, not closed at
  // exec, so that "#!" scripts can be started too: the interpreter reads the script
  // through /dev/fd. The image is sealed, so the child can read but never change it.
  // False with *error when a child is already running, the image is not sealed, argv is
  // empty, or the child could not change to folder or start the program.
  bool Start(const SealedProgram& program, const std::vector<std::string>& argv,
             const std::string& folder, std::string* error);

  // Collects the child when it has ended, without waiting. True when no child runs any more.
  bool Reap();
  bool IsRunning() { return !Reap(); }
  // Waits up to timeoutMs for the child to end and reaps it. True when no child runs any more.
  bool WaitForExit(int timeoutMs);
  // SIGTERM, up to graceMs for the child to end, then SIGKILL; the child is always reaped.
  void Terminate(int graceMs = kTerminateGraceMs);

  int Pid() const { return pid_; }  // 0 when no child runs
  // The wait status of the last child that ended (as waitpid gives it), -1 when none.
  int WaitStatus() const { return status_; }
  // How the last child ended, as the customer is told: its exit code, or 128 plus the
  // signal's number for a child killed by a signal (as shells report it); -1 when none.
  int ExitCode() const;
  // Windows: the running child's process handle, for a wait on it; null otherwise.
  void* ProcessHandle() const { return process_; }

 private:
  int pid_ = 0;
  int status_ = -1;
  void* process_ = nullptr;    // Windows: the child's process handle, kept to wait for it
  int code_ = -1;              // Windows: the whole exit code of the last child
  void* heldImage_ = nullptr;  // Windows: the started image, held until the child has ended
  void ReleaseImage();
};

// The shell's "open" verb: runs xdg-open on path in folder (empty: the current folder).
// params are not passed on: xdg-open takes exactly one path or URL. True when xdg-open
// reported success, or is still busy handing the path over after a short wait (it then
// finishes on its own); false with *error (when given) otherwise.
bool OpenWithShell(const std::string& path, const std::string& params, const std::string& folder,
                   std::string* error = nullptr);
