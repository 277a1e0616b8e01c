// Whether the wizard can have a window at all: the X display opens.
#pragma once

#include <string>

// *name is the display asked for (DISPLAY, possibly empty). On Linux the connection opened
// stays the toolkit's.
bool CanOpenDisplay(std::string* name);
