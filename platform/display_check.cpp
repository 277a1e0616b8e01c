#include "platform/display_check.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdlib>

bool CanOpenDisplay(std::string* name) {
  const char* display = getenv("DISPLAY");
  *name = display ? display : "";
  if (fl_display) return true;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  // Kept for the toolkit: a second connection would cost the start-up its set-up again.
  fl_open_display(d);
  return true;
}
