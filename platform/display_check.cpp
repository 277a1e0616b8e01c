#include "platform/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool CanOpenDisplay(std::string* name) {
  const char* display = getenv("DISPLAY");
  *name = display ? display : "";
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}
