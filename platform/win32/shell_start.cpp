#include "platform/win32/shell_start.h"

#include <shellapi.h>

namespace {

// The shell takes no "\\?\" prefix: a path short enough goes without it.
std::wstring ShellPath(const std::wstring& path) {
  const std::wstring prefix = L"\\\\?\\";
  if (path.compare(0, prefix.size(), prefix) == 0 && path.compare(prefix.size(), 4, L"UNC\\") != 0 &&
      path.size() - prefix.size() < MAX_PATH)
    return path.substr(prefix.size());
  return path;
}

}  // namespace

bool StartThroughShell(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters,
                       const std::wstring& folder, HANDLE* process, std::string* error) {
  const std::wstring path = ShellPath(file);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // The process handle back, the start finished before the call returns (no thread of
  // ours left to complete it), and no error box: the caller reports.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = path.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || !info.hProcess) {
    if (error) *error = "the shell's start failed (error " + std::to_string(GetLastError()) + ")";
    if (info.hProcess) CloseHandle(info.hProcess);
    return false;
  }
  *process = info.hProcess;
  return true;
}
