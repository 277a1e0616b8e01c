#include "config/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

namespace {

struct HeldLock {
  int fd = -1;
  int users = 0;
};

// Locks this process holds, by lock file: flock would make a second descriptor of the
// same process wait for the first.
std::map<std::string, HeldLock>& HeldLocks() {
  static std::map<std::string, HeldLock> held;
  return held;
}

int OpenLockFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string SettingsLock::PathFor(const std::string& settingsFolder) {
  std::string folder = settingsFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + ".lock";
}

SettingsLock::SettingsLock(std::string lockPath) : path_(std::move(lockPath)) {}

SettingsLock::~SettingsLock() { Release(); }

bool SettingsLock::Acquire(int waitMs) {
  if (held_) return true;
  if (path_.empty()) return false;
  auto it = HeldLocks().find(path_);
  if (it != HeldLocks().end()) {
    ++it->second.users;
    held_ = true;
    return true;
  }
  int fd = OpenLockFile(path_);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return false;
    }
    // The holder replaces one small file: short pauses, growing for a slow disk.
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  HeldLocks()[path_] = HeldLock{fd, 1};
  held_ = true;
  return true;
}

void SettingsLock::Release() {
  if (!held_) return;
  held_ = false;
  auto it = HeldLocks().find(path_);
  if (it == HeldLocks().end() || --it->second.users > 0) return;
  flock(it->second.fd, LOCK_UN);
  close(it->second.fd);
  HeldLocks().erase(it);
}
