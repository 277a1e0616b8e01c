// pellanor-notify NAME [P1 [P2]]
//   Broadcasts one named message with two parameters (default 0) to every marked window
//   of $DISPLAY, as installers do.
// pellanor-notify --listen NAME [--count N] [--timeout S]
//   Opens a marked 1x1 override-redirect window (mapped off screen, so a broadcast finds it
//   among the top-level windows without a window manager touching it), prints "NAME p1 p2"
//   for each message of that name (NAME "*": of any name) and exits 0 after N messages
//   (default 1), or 1 when S seconds (default 10) pass first.
// Exit status 2: bad command line; 3: no display.
#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/named_messages.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pellanor-notify NAME [P1 [P2]]\n"
               "       pellanor-notify --listen NAME [--count N] [--timeout S]\n");
  return 2;
}

bool ParseLong(const char* text, long* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(text, &end, 0);
  return *text && end && !*end && errno == 0;
}

struct DisplayCloser {
  Display* display;
  ~DisplayCloser() { if (display) XCloseDisplay(display); }
};

int Broadcast(const char* name, long p1, long p2) {
  DisplayCloser d{XOpenDisplay(nullptr)};
  if (!d.display) {
    std::fprintf(stderr, "pellanor-notify: cannot open display\n");
    return 3;
  }
  int reached = 0;
  if (!BroadcastNamedMessage(d.display, name, p1, p2, &reached)) return 3;
  XSync(d.display, False);
  return 0;
}

int Listen(const std::string& name, long count, double timeoutSeconds) {
  DisplayCloser d{XOpenDisplay(nullptr)};
  if (!d.display) {
    std::fprintf(stderr, "pellanor-notify: cannot open display\n");
    return 3;
  }
  Display* dpy = d.display;
  const bool any = name == "*";
  if (!any) RegisterNamedMessage(dpy, name.c_str());

  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  attributes.event_mask = StructureNotifyMask;
  Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask,
                                &attributes);
  MarkWindowForMessages(dpy, window);
  XStoreName(dpy, window, "pellanor-notify");  // so a script can wait for the listener
  XMapWindow(dpy, window);
  XSync(dpy, False);
  std::fprintf(stderr, "pellanor-notify: listening on window 0x%lx\n", window);

  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeoutSeconds));
  long received = 0;
  while (received < count) {
    while (received < count && XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type != ClientMessage || event.xclient.format != 32) continue;
      NamedMessage message;
      std::string eventName;
      if (any) {
        char* atomName = XGetAtomName(dpy, event.xclient.message_type);
        if (!atomName) continue;
        eventName = atomName;
        XFree(atomName);
        message.p1 = event.xclient.data.l[0];
        message.p2 = event.xclient.data.l[1];
      } else if (ReadNamedMessage(&event, &message)) {
        eventName = message.name;
      } else {
        continue;
      }
      std::printf("%s %ld %ld\n", eventName.c_str(), message.p1, message.p2);
      std::fflush(stdout);
      ++received;
    }
    if (received >= count) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 1;
    pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "--listen") == 0) {
    if (argc < 3 || !*argv[2]) return Usage();
    long count = 1;
    double timeout = 10;
    for (int i = 3; i < argc; i += 2) {
      if (i + 1 >= argc) return Usage();
      if (std::strcmp(argv[i], "--count") == 0) {
        if (!ParseLong(argv[i + 1], &count) || count < 1) return Usage();
      } else if (std::strcmp(argv[i], "--timeout") == 0) {
        char* end = nullptr;
        timeout = std::strtod(argv[i + 1], &end);
        if (!*argv[i + 1] || *end || timeout < 0) return Usage();
      } else {
        return Usage();
      }
    }
    return Listen(argv[2], count, timeout);
  }
  if (argv[1][0] == '-' || argc > 4) return Usage();
  long p1 = 0, p2 = 0;
  if (argc > 2 && !ParseLong(argv[2], &p1)) return Usage();
  if (argc > 3 && !ParseLong(argv[3], &p2)) return Usage();
  return Broadcast(argv[1], p1, p2);
}
