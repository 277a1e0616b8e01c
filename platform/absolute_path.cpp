#include "platform/absolute_path.h"

namespace {

bool IsSeparator(char c, PathForms forms) { return c == '/' || (forms == PathForms::Windows && c == '\\'); }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsAbsolutePath(std::string_view path, PathForms forms) {
  if (path.empty()) return false;
  // A root of its own: "/..." everywhere; on Windows also "\...", which covers "\\server\share\...".
  if (IsSeparator(path[0], forms)) return true;
  return forms == PathForms::Windows && path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' &&
         IsSeparator(path[2], forms);
}
