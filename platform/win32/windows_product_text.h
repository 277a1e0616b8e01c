// The readable name of a Windows installation from the registry's values and the build.
#pragma once

#include <string>

// "Windows 11 Pro 23H2 (build 22631.2861)": the product name (which still says "Windows 10"
// on Windows 11: builds from 22000 are 11), the display version when known, the build and
// its update revision when known.
std::string WindowsProductText(const std::string& productName, const std::string& displayVersion, unsigned build,
                               unsigned revision);
// The running system's version numbers as RtlGetVersion gives them (GetVersionEx reports
// 6.2 to a program without a compatibility manifest); false when unavailable.
bool RealWindowsVersion(unsigned* major, unsigned* minor, unsigned* build);
