// The demo installer's window on X: a mapped 1x1 override-redirect InputOnly window, off the
// screen, so no window manager frames it and nobody sees it, but marked for broadcasts.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "message_window.h"
#include "platform/named_messages.h"

namespace {
constexpr char kQuit[] = "PellanorReaderQuit";
}  // namespace

MessageWindow::~MessageWindow() {
  Display* display = static_cast<Display*>(display_);
  if (!display) return;
  if (window_) XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

bool MessageWindow::Open(std::string* ending) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *ending = "no-display";
    std::fprintf(stderr, "pellanor-demo-installer: cannot open display\n");
    return false;
  }
  display_ = display;
  RegisterNamedMessage(display, kQuit);
  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  window_ = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                          InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
  MarkWindowForMessages(display, window_);
  XMapWindow(display, window_);
  // Mapped and marked before the first broadcast: the wizard may answer it at once.
  XSync(display, False);
  return true;
}

void MessageWindow::Broadcast(const char* name, long p1, long p2) {
  BroadcastNamedMessage(display_, name, p1, p2);
}

bool MessageWindow::QuitArrives(long ms) {
  Display* display = static_cast<Display*>(display_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      NamedMessage message;
      if (ReadNamedMessage(&event, &message) && std::strcmp(message.name, kQuit) == 0) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p = {ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}
