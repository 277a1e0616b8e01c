// A lock shared by every process of the user under one name: an advisory flock on a lock
// file "<name>.lock" in $XDG_RUNTIME_DIR, else in the fallback folder the caller gives,
// else in $XDG_DATA_HOME (or ~/.local/share). Taking it never waits.
#pragma once

#include <cstdint>
#include <string>

class NamedLock {
 public:
  // name: letters, digits, "-", "_" and "." only; anything else is replaced by "_".
  explicit NamedLock(const char* name, const std::string& fallbackFolder = std::string());
  ~NamedLock();  // releases the lock when held
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // True when this object now holds the lock (also when it already held it); false at
  // once when another holder has it or no lock file can be opened. The lock file is
  // created with mode 0600 and never removed: removing it would let two holders in.
  bool TryLock();
  void Unlock();
  bool Held() const { return fd_ >= 0; }
  // The lock file used by the last TryLock, or empty.
  const std::string& Path() const { return path_; }

 private:
  std::string name_;
  std::string fallback_;
  std::string path_;
  std::intptr_t fd_ = -1;  // the lock file's descriptor (on Windows the mutex handle)
};
