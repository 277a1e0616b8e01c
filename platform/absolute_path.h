// Whether a path from a settings file names its place by itself or is relative to the
// program's folder, in the forms of either system.
#pragma once

#include <string_view>

enum class PathForms {
  Posix,    // "/..." only
  Windows,  // "C:\...", "C:/...", "\\server\share\...", and "\..." or "/..." (the current drive's root)
};

#ifdef _WIN32
inline constexpr PathForms kSystemPathForms = PathForms::Windows;
#else
inline constexpr PathForms kSystemPathForms = PathForms::Posix;
#endif

// True when path is absolute in the given forms (this system's by default). On Windows a
// drive letter with no separator after it ("C:ca.pem") is relative to that drive's current
// folder, never an absolute place, and counts as relative.
bool IsAbsolutePath(std::string_view path, PathForms forms = kSystemPathForms);
