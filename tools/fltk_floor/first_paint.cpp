// pellanor-first-paint [--timeout MS] -- COMMAND [ARGS...]
//
// Starts COMMAND and prints, in milliseconds, the time from its start until the first
// top-level window it maps on $DISPLAY is painted: the last change of the pixel at the
// window's centre before it stays the same for a while. (A window just mapped may read
// back with whatever the frame buffer held there, so "not black any more" is no proof of
// a paint; the picture the program settles on is.) Then asks that window to close as a
// window manager would (WM_DELETE_WINDOW), so COMMAND ends normally and a wrapper such as
// /usr/bin/time can report on it; SIGTERM to its process group when it does not end.
// Exit code 0 on success, 1 on time-out or failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pixel at the centre of a viewable window; false while it is not viewable.
bool CentrePixel(Display* d, Window w, unsigned long* pixel) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 3 || a.height < 3) return false;
  XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  *pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return true;
}

// How long the centre must stay unchanged for the picture to count as settled.
constexpr int kSettledMs = 400;

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  int timeoutMs = 20000;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--timeout") == 0) {
    timeoutMs = std::atoi(argv[i + 1]);
    i += 2;
  }
  if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [--timeout MS] -- COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "pellanor-first-paint: no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);  // windows may vanish between an event and a query
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  auto start = Clock::now();
  pid_t pid = 0;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  int spawned = posix_spawnp(&pid, argv[i], nullptr, &attributes, argv + i, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    std::fprintf(stderr, "pellanor-first-paint: cannot start %s\n", argv[i]);
    return 1;
  }
  std::vector<Window> mapped;
  Window paintedWindow = None;
  bool painted = false;
  bool seen = false;
  unsigned long lastPixel = 0;
  auto lastChange = start;
  auto deadline = start + std::chrono::milliseconds(timeoutMs);
  while (!painted && Clock::now() < deadline) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && e.xmap.event == root && paintedWindow == None) paintedWindow = e.xmap.window;
    }
    unsigned long pixel = 0;
    if (paintedWindow != None && CentrePixel(d, paintedWindow, &pixel)) {
      auto now = Clock::now();
      if (!seen || pixel != lastPixel) {
        seen = true;
        lastPixel = pixel;
        lastChange = now;
      } else if (now - lastChange >= std::chrono::milliseconds(kSettledMs)) {
        painted = true;
        break;
      }
    }
    // Until a window is mapped the X connection tells us; once one is, its centre is
    // looked at every millisecond.
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, paintedWindow == None ? 50 : 1);
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
  }
  double ms = std::chrono::duration<double, std::milli>(lastChange - start).count();
  if (pid > 0 && paintedWindow != None) {
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = paintedWindow;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, paintedWindow, False, NoEventMask, &close);
    XFlush(d);
    auto closeDeadline = Clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && Clock::now() < closeDeadline) {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      if (!ended) poll(nullptr, 0, 5);
    }
    if (!ended) {
      kill(-pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = 0;
  }
  if (pid > 0) {
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(d);
  if (!painted) {
    std::fprintf(stderr, "pellanor-first-paint: no painted window\n");
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}
