// pellanor-key-clock KEYSYM
//
// Presses and releases one key through the XTEST extension on $DISPLAY (to the window that
// has the focus), waits with XSync until the server has taken both events, and only then
// reads the clock: prints the moment as seconds since the epoch ("%ld.%09ld"), on the same
// clock as `date +%s.%N`. The time a benchmark counts from the key thus starts after the key
// reached the server, never before, and owes nothing to a tool's start or key delay.
//
// Exit code 0 on success, 1 when the display, the extension or the key is missing.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellanor-key-clock KEYSYM\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pellanor-key-clock: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "pellanor-key-clock: the display has no XTEST extension\n");
    return 1;
  }
  const KeySym keysym = XStringToKeysym(argv[1]);
  const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (code == 0) {
    std::fprintf(stderr, "pellanor-key-clock: no key for %s\n", argv[1]);
    return 1;
  }
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::printf("%ld.%09ld\n", static_cast<long>(now.tv_sec), now.tv_nsec);
  XCloseDisplay(display);
  return 0;
}
