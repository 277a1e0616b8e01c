// Security-critical. The Windows form of a sealed image: a file in a folder of its own in
// the user's temporary folder (held_image_folder), named as the program it is, written
// through one handle, then held open for reading with read sharing only.
// While it is held nobody can open it for writing, delete or rename it (they get a sharing
// violation, error 32), so the bytes the check reads through the held handle are the bytes
// CreateProcess starts. Anything changed in the moment between the writer's close and the
// hold is either refused (a writer still open makes the hold fail) or read by the check.
// The file and its folder are removed when the image is closed; while a program started
// from it runs they cannot be, and the child process removes them when it ends (or the
// next start does).
#include "platform/sealed_program.h"

#include "platform/win32/held_image_folder.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

std::string SystemError(const char* what) { return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")"; }

HANDLE HandleOf(int fd) { return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE; }

// The image file of a descriptor, by name, for the removal.
std::wstring PathOf(int fd) { return FinalPathOf(HandleOf(fd)); }

}  // namespace

void SealedProgram::Close() {
  if (fd_ < 0) return;
  std::wstring path = PathOf(fd_);
  _close(fd_);
  fd_ = -1;
  size_ = 0;
  sealed_ = false;
  if (!path.empty()) RemoveHeldImage(path);
}

bool SealedProgram::Create(std::string* error) {
  Close();
  // A new file in a new folder of ours: only we may write it. Another launcher's clean-up
  // may take an empty folder of ours away before the file is in it: then a new folder.
  constexpr int kAttempts = 3;
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring name;
  for (int attempt = 0; attempt < kAttempts && h == INVALID_HANDLE_VALUE; ++attempt) {
    if (!NewHeldImagePath(fileName_, &name, error)) return false;
    h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_PATH_NOT_FOUND) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = SystemError("creating the image file");
    RemoveHeldImage(name);
    return false;
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(h);
    RemoveHeldImage(name);
    if (error) *error = "no descriptor for the image file";
    return false;
  }
  size_ = 0;
  sealed_ = false;
  return true;
}

bool SealedProgram::Append(const void* data, size_t size, size_t maxSize, std::string* error) {
  if (fd_ < 0 || sealed_) {
    if (error) *error = "no memory file to write";
    return false;
  }
  if (size > maxSize || size_ > maxSize - size) {
    if (error) *error = "file larger than " + std::to_string(maxSize) + " bytes";
    return false;
  }
  HANDLE h = HandleOf(fd_);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size_);
  const char* p = static_cast<const char*>(data);
  if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) {
    if (error) *error = SystemError("seeking in the image file");
    return false;
  }
  size_t left = size;
  while (left) {
    DWORD n = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, p, n, &written, nullptr) || written == 0) {
      if (error) *error = SystemError("write to memory file");
      return false;
    }
    p += written;
    left -= written;
  }
  size_ += size;
  return true;
}

bool SealedProgram::CopyFrom(int sourceFd, size_t maxSize, std::string* error) {
  if (!Create(error)) return false;
  _lseeki64(sourceFd, 0, SEEK_SET);
  char buffer[kCopyBlock];
  for (;;) {
    int n = _read(sourceFd, buffer, sizeof buffer);
    if (n < 0) {
      if (error) *error = "read failed";
      Close();
      return false;
    }
    if (n == 0) return true;
    if (!Append(buffer, static_cast<size_t>(n), maxSize, error)) {
      Close();
      return false;
    }
  }
}

bool SealedProgram::ReadAt(void* buffer, size_t size, size_t offset, std::string* error) const {
  if (fd_ < 0 || offset > size_ || size > size_ - offset) {
    if (error) *error = "read outside the memory file";
    return false;
  }
  HANDLE h = HandleOf(fd_);
  char* p = static_cast<char*>(buffer);
  while (size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD n = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD got = 0;
    if (!ReadFile(h, p, n, &got, &at) || got == 0) {
      if (error) *error = got == 0 ? "memory file shorter than expected" : SystemError("read memory file");
      return false;
    }
    p += got;
    offset += got;
    size -= got;
  }
  return true;
}

bool SealedProgram::Truncate(size_t size, std::string* error) {
  if (fd_ < 0 || sealed_ || size > size_) {
    if (error) *error = "cannot cut the memory file";
    return false;
  }
  HANDLE h = HandleOf(fd_);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
    if (error) *error = SystemError("cutting the image file");
    return false;
  }
  size_ = size;
  return true;
}

bool SealedProgram::Seal(std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "no memory file";
    return false;
  }
  if (sealed_) return true;
  BY_HANDLE_FILE_INFORMATION written = {};
  if (!GetFileInformationByHandle(HandleOf(fd_), &written)) {
    if (error) *error = SystemError("reading the image file's identity");
    return false;
  }
  std::wstring path = PathOf(fd_);
  _close(fd_);
  fd_ = -1;
  // The hold: reading only, and nobody else may write, delete or rename while it lasts. A
  // link planted in the file's place is opened as the link, and is not the file written.
  HANDLE h = path.empty() ? INVALID_HANDLE_VALUE
                          : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION held = {};
  LARGE_INTEGER length = {};
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &held) ||
      held.nFileIndexHigh != written.nFileIndexHigh || held.nFileIndexLow != written.nFileIndexLow ||
      held.dwVolumeSerialNumber != written.dwVolumeSerialNumber || !GetFileSizeEx(h, &length) ||
      static_cast<unsigned long long>(length.QuadPart) != size_) {
    if (error) *error = h == INVALID_HANDLE_VALUE ? SystemError("holding the image file") : "image file replaced";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!path.empty()) RemoveHeldImage(path);
    size_ = 0;
    return false;
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(h);
    if (error) *error = "no descriptor for the held image";
    return false;
  }
  sealed_ = true;
  return true;
}
