#include "platform/screen_density.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// "Xft.dpi:\t192" among the resource manager's lines.
std::string XftDpi(const char* resources) {
  static const char kName[] = "Xft.dpi:";
  for (const char* line = resources; line && *line;) {
    const char* end = std::strchr(line, '\n');
    size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    if (length > sizeof kName - 1 && std::strncmp(line, kName, sizeof kName - 1) == 0) {
      std::string value(line + sizeof kName - 1, length - (sizeof kName - 1));
      size_t first = value.find_first_not_of(" \t");
      return first == std::string::npos ? std::string() : value.substr(first);
    }
    line = end ? end + 1 : nullptr;
  }
  return std::string();
}

}  // namespace

ScreenDensity ReadScreenDensity() {
  ScreenDensity density;
  fl_open_display();
  Display* d = fl_display;
  if (!d) return density;
  density.xftDpi = XftDpi(XResourceManagerString(d));
  int screen = DefaultScreen(d);
  density.width = DisplayWidth(d, screen);
  density.height = DisplayHeight(d, screen);
  int mm = DisplayWidthMM(d, screen);
  if (mm > 0) density.physicalDpi = density.width * 25.4 / mm;
  return density;
}
