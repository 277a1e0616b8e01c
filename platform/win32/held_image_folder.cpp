#include "platform/win32/held_image_folder.h"

#include <cwctype>
#include <vector>

#include "platform/crypto.h"
#include "platform/stale_program_images.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr wchar_t kFolderPrefix[] = L"pellanor-held-";
constexpr size_t kPrefixLength = sizeof kFolderPrefix / sizeof kFolderPrefix[0] - 1;
constexpr size_t kRandomBytes = 8;
constexpr int kAttempts = 8;

std::wstring TempFolder() {
  DWORD n = GetTempPathW(0, nullptr);
  std::wstring folder(n, L'\0');
  n = GetTempPathW(n, &folder[0]);
  folder.resize(n);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

bool IsExeName(const std::wstring& name) {
  return name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0;
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

std::string HeldImageFileName(const std::string& requested) {
  const size_t slash = requested.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? requested : requested.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "installer.exe";
  return EndsWithExe(name) ? name : name + ".exe";
}

bool NewHeldImagePath(const std::string& fileName, std::wstring* path, std::string* error) {
  const std::wstring temp = TempFolder();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned char random[kRandomBytes];
    if (!RandomBytes(random, sizeof random)) break;
    const std::wstring folder = temp + kFolderPrefix + ToWide(HexText(random, sizeof random));
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      *path = folder + L"\\" + ToWide(HeldImageFileName(fileName));
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (error) *error = "no folder for the image file (error " + std::to_string(GetLastError()) + ")";
  return false;
}

void RemoveHeldImage(const std::wstring& path) {
  DeleteFileW(path.c_str());
  const std::wstring folder = ParentOf(path);
  if (IsHeldImageFolderName(folder.substr(folder.find_last_of(L"\\/") + 1))) RemoveDirectoryW(folder.c_str());
}

std::wstring FinalPathOf(HANDLE file) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    if (n < path.size()) return std::wstring(path.data(), n);
    path.resize(n + 1);
  }
}

bool IsHeldImageFolderName(const std::wstring& name) {
  if (name.size() != kPrefixLength + 2 * kRandomBytes || name.compare(0, kPrefixLength, kFolderPrefix) != 0)
    return false;
  for (size_t i = kPrefixLength; i < name.size(); ++i)
    if (!iswxdigit(name[i]) || iswupper(name[i])) return false;
  return true;
}

// Each folder of our form: its .exe files removed unless held or running, then the folder
// when nothing else is in it. Links and anything else are left alone.
void RemoveStaleProgramImages() {
  const std::wstring temp = TempFolder();
  WIN32_FIND_DATAW found;
  HANDLE folders = FindFirstFileW((temp + kFolderPrefix + L"*").c_str(), &found);
  if (folders == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !IsHeldImageFolderName(found.cFileName))
      continue;
    const std::wstring folder = temp + found.cFileName;
    WIN32_FIND_DATAW entry;
    HANDLE entries = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (entries == INVALID_HANDLE_VALUE) continue;
    do {
      const DWORD attributes = entry.dwFileAttributes;
      if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && IsExeName(entry.cFileName))
        DeleteFileW((folder + L"\\" + entry.cFileName).c_str());
    } while (FindNextFileW(entries, &entry));
    FindClose(entries);
    RemoveDirectoryW(folder.c_str());
  } while (FindNextFileW(folders, &found));
  FindClose(folders);
}
