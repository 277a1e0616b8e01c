/*
 * Finds the program's own path through /proc/self/exe and the user's data folder through the
 * environment.
 */
#include "platform/user_folders.h"

#include <unistd.h>

#include <cstdlib>

std::string ModuleFileName(size_t maxLength) {
  std::string buffer(maxLength + 1, '\0');
  ssize_t n = readlink("/proc/self/exe", &buffer[0], maxLength);
  if (n <= 0) return std::string();
  // readlink writes no terminator; its count alone tells where the path ends.
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string PerUserDataFolder() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share";
  return std::string();
}

std::string NativePath(const std::string& path) { return path; }
