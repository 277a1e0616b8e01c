// The design's folders on Windows: the module's own file, and the roaming application-data
// known folder (what CSIDL_APPDATA named) for the user's settings and logs.
#include "platform/user_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

// In UTF-8, as every path of the program: a folder name outside the ANSI code page stays
// whole. maxLength bounds the UTF-8 form.
std::string ModuleFileName(size_t maxLength) {
  std::wstring wide(maxLength + 1, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, &wide[0], static_cast<DWORD>(wide.size()));
  if (n == 0 || n >= wide.size()) return std::string();
  wide.resize(n);
  const std::string path = FromWide(wide);
  if (path.size() > maxLength) return std::string();
  return WithSlashes(path);
}

std::string PerUserDataFolder() {
  PWSTR wide = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &wide)) && wide) folder = FromWide(wide);
  CoTaskMemFree(wide);
  return WithSlashes(folder);
}

std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  return native;
}
