#include "platform/win32/wide_text.h"

#include <windows.h>

std::wstring ToWide(const std::string& utf8) {
  std::wstring wide;
  if (utf8.empty()) return wide;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

std::string FromWide(const std::wstring& wide) {
  std::string utf8;
  if (wide.empty()) return utf8;
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return utf8;
  utf8.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr, nullptr);
  return utf8;
}

std::string FromWide(const wchar_t* wide) { return wide ? FromWide(std::wstring(wide)) : std::string(); }

std::wstring WidePath(const std::string& utf8) {
  std::wstring wide = ToWide(utf8);
  if (wide.size() < MAX_PATH - 12 || (wide.compare(0, 2, L"\\\\") == 0 && wide.size() > 3 &&
                                         (wide[2] == L'?' || wide[2] == L'.') && wide[3] == L'\\'))
    return wide;
  // The prefixed form is taken literally: no "/" for "\", no "." or "..", no relative path.
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
