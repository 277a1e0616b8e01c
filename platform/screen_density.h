// What the screen says about its density, for the wizard's display scale.
#pragma once

#include <string>

struct ScreenDensity {
  std::string xftDpi;      // the X resource Xft.dpi as written; empty when not set
  double physicalDpi = 0;  // pixels per inch from the screen's size in millimetres; 0 unknown
  int width = 0, height = 0;  // the screen in pixels
};

// Opens the window system's connection (the toolkit's own) when it is not open yet.
ScreenDensity ReadScreenDensity();
