// The design's folders on Windows: the module's own file, and the roaming application-data
// known folder (what CSIDL_APPDATA named) for the user's settings and logs.
#include "platform/user_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string ModuleFileName(size_t maxLength) {
  std::string buffer(maxLength + 1, '\0');
  DWORD n = GetModuleFileNameA(nullptr, &buffer[0], static_cast<DWORD>(maxLength + 1));
  if (n == 0 || n > maxLength) return std::string();
  buffer.resize(n);
  return WithSlashes(buffer);
}

std::string PerUserDataFolder() {
  PWSTR wide = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &wide)) && wide) {
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      folder.resize(static_cast<size_t>(n - 1));
      WideCharToMultiByte(CP_ACP, 0, wide, -1, &folder[0], n, nullptr, nullptr);
    }
  }
  CoTaskMemFree(wide);
  return WithSlashes(folder);
}

std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  return native;
}
