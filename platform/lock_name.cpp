/*
 * Turns any name into one plain file name part; distinct names can collide, as "a/b" and "a_b" do.
 */
#include "platform/lock_name.h"

std::string CleanLockName(const char* name) {
  std::string clean = name && *name ? name : "lock";
  for (char& c : clean) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) c = '_';
  }
  // Only the first dot changes: "..x" becomes "_.x".
  if (clean[0] == '.') clean[0] = '_';
  return clean;
}
