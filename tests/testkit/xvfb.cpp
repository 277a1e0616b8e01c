/*
 * Gives tests a private X display and helpers to wait on it. Xvfb::Start launches the server,
 * reads the display number it chose from a pipe and puts it in DISPLAY, so programs spawned later
 * connect there; the window manager can therefore only start afterwards. StartWindowManager
 * returns true once a probe window has really been managed. The waits share a pattern: set a
 * deadline, test a condition, then sleep or pump before testing again. StopAndReap resets a pid to
 * 0, which marks nothing running.
 */
#include "testkit/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

int Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return 0;
  return pid;
}

// Waits without a deadline for the process to end after SIGTERM. Setting the pid to 0 makes a
// second call do nothing, so a pid reused by another process is not signalled.
void StopAndReap(int* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  *pid = 0;
}

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// Waits for a root-window property by watching property changes on the X connection.
bool WaitForRootProperty(const std::string& displayName, const char* name, int timeoutMs) {
  DisplayPtr d(XOpenDisplay(displayName.c_str()), XCloseDisplay);
  if (!d) return false;
  Window root = DefaultRootWindow(d.get());
  XSelectInput(d.get(), root, PropertyChangeMask);
  Atom property = XInternAtom(d.get(), name, False);
  auto present = [&] {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d.get(), root, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                 &after, &data) == Success && count > 0;
    if (data) XFree(data);
    return ok;
  };
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (present()) return true;
    // Events serve only as wake-ups, so their content is dropped; present reads the property
    // itself. XPending guards XNextEvent, which would block on an empty queue.
    while (XPending(d.get())) {
      XEvent e;
      XNextEvent(d.get(), &e);
    }
    int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd p = {ConnectionNumber(d.get()), POLLIN, 0};
    poll(&p, 1, left);
  }
}

}  // namespace

Xvfb::~Xvfb() {
  // The window manager goes first, since StopWindowManager still opens the display to clear its
  // properties.
  StopWindowManager();
  StopAndReap(&pid_);
}

bool Xvfb::Available() { return OnPath("Xvfb"); }
bool Xvfb::WindowManagerAvailable() { return OnPath("openbox"); }

bool Xvfb::Start(int width, int height, int timeoutMs) {
  if (Running()) return true;
  int fds[2];
  // No close-on-exec here: Xvfb must inherit the write end to report its display number on it. The
  // child closes the read end through the file actions.
  if (pipe(fds) != 0) return false;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // -displayfd lets the server pick a free display number, so parallel runs don't collide.
  // -noreset keeps it from resetting, and losing its root properties, when the last client
  // disconnects, as the short-lived connections here may be.
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
                                   "-screen", "0", screen};
  if (dpi_ > 0) argv.insert(argv.end(), {"-dpi", std::to_string(dpi_)});
  pid_ = Spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, read returns 0 if Xvfb ends before reporting.
  close(fds[1]);
  std::string number;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The number may come in pieces and is complete only at the newline: "9" and then "9\n" give
  // display ":99".
  while (pid_ > 0 && number.find('\n') == std::string::npos) {
    pollfd p = {fds[0], POLLIN, 0};
    int left = MsLeft(deadline);
    if (left == 0 || poll(&p, 1, left) <= 0) break;
    char c[16];
    ssize_t n = read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    StopAndReap(&pid_);
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

bool Xvfb::StartWindowManager(int timeoutMs) {
  if (!Running()) return false;
  if (wmPid_ > 0) return true;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  wmPid_ = Spawn({"openbox", "--sm-disable"}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (wmPid_ <= 0) return false;
  // One deadline covers both waits: with 5000 ms, a property seen after 1200 leaves 3800 for the
  // probe windows. On failure the process is stopped and wmPid_ is 0 again, so a later call can
  // retry.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (!WaitForRootProperty(display_, "_NET_SUPPORTING_WM_CHECK", timeoutMs) || !WaitUntilManaging(MsLeft(deadline))) {
    StopAndReap(&wmPid_);
    return false;
  }
  return true;
}

bool Xvfb::WaitUntilManaging(int timeoutMs) {
  // The window manager announces itself before it manages windows, and a window mapped
  // in between may never be managed: wait until a probe window gets managed (listed in
  // _NET_CLIENT_LIST), mapping a fresh probe now and then.
  DisplayPtr d(XOpenDisplay(display_.c_str()), XCloseDisplay);
  if (!d) return false;
  Display* dpy = d.get();
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, PropertyChangeMask);
  Atom clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
  auto listed = [&](Window w) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool found = false;
    // For format 32 Xlib returns an array of long, 8 bytes each on 64-bit Linux, which is why it
    // can be read as Window. The 4096 counts 32-bit units, so at most that many windows are looked
    // at.
    if (XGetWindowProperty(dpy, root, clientList, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data && format == 32) {
      const Window* list = reinterpret_cast<const Window*>(data);
      for (unsigned long i = 0; i < count; ++i)
        if (list[i] == w) found = true;
    }
    if (data) XFree(data);
    return found;
  };
  constexpr int kProbePeriodMs = 250;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool managed = false;
  // Each probe gets up to 250 ms or what is left of the total: 600 ms allows about 250, 250 and
  // 100. The inner loop's condition sets managed, so finding the probe ends both loops.
  while (!managed && MsLeft(deadline) > 0) {
    Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(dpy, probe);
    XFlush(dpy);
    auto probeDeadline = Clock::now() + std::chrono::milliseconds(kProbePeriodMs);
    while (!(managed = listed(probe))) {
      while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
      }
      int left = std::min(MsLeft(probeDeadline), MsLeft(deadline));
      if (left == 0) break;
      pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, left);
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
  }
  return managed;
}

void Xvfb::StopWindowManager() {
  if (wmPid_ <= 0) return;
  StopAndReap(&wmPid_);
  // A window manager that is gone leaves its root properties behind; clear the check so
  // the next test sees a display without one.
  DisplayPtr d(XOpenDisplay(display_.c_str()), XCloseDisplay);
  if (d) {
    XDeleteProperty(d.get(), DefaultRootWindow(d.get()), XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(d.get(), DefaultRootWindow(d.get()), XInternAtom(d.get(), "_NET_SUPPORTED", False));
    XSync(d.get(), False);
  }
}

// Replaces the whole RESOURCE_MANAGER property on the display named by DISPLAY, so text must hold
// every resource wanted. Xlib reads it when a connection opens; connections already open keep the
// old string.
bool SetXResources(const std::string& text) {
  std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(nullptr), XCloseDisplay);
  if (!d) return false;
  XChangeProperty(d.get(), DefaultRootWindow(d.get()), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(d.get(), False);
  return true;
}

Xvfb* SharedXvfb() {
  // Runs once, and its result is kept even when null, so a missing or failing Xvfb isn't tried
  // again for each test.
  static Xvfb* server = [] {
    if (!Xvfb::Available()) return static_cast<Xvfb*>(nullptr);
    auto* s = new Xvfb();
    if (!s->Start()) {
      delete s;
      return static_cast<Xvfb*>(nullptr);
    }
    // Stopped at exit, after every test of the program.
    std::atexit([] { delete SharedXvfb(); });
    return s;
  }();
  return server;
}

// The condition comes before the deadline check, so it is tested at least once and again after the
// last pump. Nothing sleeps here: pump sets the pace and must return by itself.
bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (MsLeft(deadline) == 0) return false;
    pump();
  }
}

// Calls pump between checks, so this process can go on handling its own events while the program
// runs. Gives the exit code, or -1 when the program couldn't start, died of a signal or ran out of
// time; in the last case it is killed and reaped.
int RunAndPump(const std::vector<std::string>& argv, const std::function<void()>& pump, int timeoutMs) {
  int pid = Spawn(argv, nullptr);
  if (pid <= 0) return -1;
  int status = 0;
  bool ended = WaitFor(
      [&] {
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid;
      },
      pump, timeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binds each pair to a keycode that has no keysyms yet, searching from the highest code down, so
// existing keys keep their meaning. When free codes run out the result is false, but pairs already
// bound stay.
bool MapKeysyms(const std::string& displayName, const std::vector<std::pair<std::string, std::string>>& pairs) {
  DisplayPtr d(XOpenDisplay(displayName.c_str()), XCloseDisplay);
  if (!d) return false;
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(d.get(), &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(d.get(), static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  if (!map) return false;
  size_t next = 0;
  bool ok = true;
  for (int code = maxCode; code >= minCode && next < pairs.size(); --code) {
    // map holds perCode entries for each keycode from minCode on: with minCode 8 and perCode 7,
    // code 255 starts at 247 * 7 = 1729.
    KeySym* syms = map + static_cast<size_t>(code - minCode) * perCode;
    bool empty = true;
    for (int i = 0; i < perCode; ++i)
      if (syms[i] != NoSymbol) empty = false;
    if (!empty) continue;
    // The first name is the plain keysym, the second the one with Shift. An unknown name gives
    // NoSymbol and makes the result false, but the loop goes on with the remaining pairs.
    KeySym both[2] = {XStringToKeysym(pairs[next].first.c_str()), XStringToKeysym(pairs[next].second.c_str())};
    if (both[0] == NoSymbol || both[1] == NoSymbol) ok = false;
    XChangeKeyboardMapping(d.get(), code, 2, both, 1);
    ++next;
  }
  XFree(map);
  XSync(d.get(), False);
  return ok && next == pairs.size();
}
