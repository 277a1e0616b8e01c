// The dots per inch Windows gives a window or a monitor. The calls that tell them per
// monitor came with Windows 8.1 and 10, so they are looked up when first needed; without
// them the screen's LogPixels is the answer, for every monitor alike.
#pragma once

#include <windows.h>

#include <string>

// 96 is 100 %.
unsigned WindowDpi(HWND window);
unsigned MonitorDpi(HMONITOR monitor);
// The display scale for a monitor's density: the support setting (client.ini
// "Manager"/"Scale") first, else dpi / 96; rounded and fitted to the monitor as on Linux.
int ScaleForDpi(const std::string& setting, unsigned dpi, HMONITOR monitor, int designWidth, int designHeight);
