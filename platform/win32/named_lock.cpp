// The named lock as the design has it: a mutex of the user's session, "Local\<name>". The
// handle is the hold: a second CreateMutex of the name finds it existing and is refused,
// whichever process or thread asks (ownership of a mutex is per thread and recursive, so
// waiting on it would let the same thread in twice). Closing the handle releases it; the
// system does so when the holder dies.
#include "platform/named_lock.h"
#include "platform/lock_name.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

NamedLock::NamedLock(const char* name, const std::string& fallbackFolder)
    : name_(CleanLockName(name)), fallback_(fallbackFolder) {}

NamedLock::~NamedLock() { Unlock(); }

bool NamedLock::TryLock() {
  if (fd_ >= 0) return true;
  path_ = "Local\\" + name_;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, ToWide(path_).c_str());
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  fd_ = reinterpret_cast<std::intptr_t>(mutex);
  return true;
}

void NamedLock::Unlock() {
  if (fd_ < 0) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(fd_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  fd_ = -1;
}
