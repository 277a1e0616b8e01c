#include "config/settings_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/sys.h"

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
    fd = sys::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes the lock on fd, waiting at most waitMs. A blocked flock is queued by the kernel and
// woken at the release, so a writer that writes key after key cannot starve another one as
// it could a poller; it waits on a helper thread, left behind when the time is up (it then
// releases the lock as soon as it gets it). False: fd has been closed.
bool Lock(int fd, int waitMs) {
  if (sys::Flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK && errno != EINTR) {
    sys::Close(fd);
    return false;
  }
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, locked = false, abandoned = false;
  };
  auto waiter = std::make_shared<Waiter>();
  try {
    std::thread([waiter, fd] {
      int rc;
      do {
        rc = sys::Flock(fd, LOCK_EX);
      } while (rc != 0 && errno == EINTR);
      std::lock_guard<std::mutex> guard(waiter->mutex);
      if (waiter->abandoned) {
        sys::Close(fd);  // also releases the lock if it was had
        return;
      }
      waiter->finished = true;
      waiter->locked = rc == 0;
      waiter->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    sys::Close(fd);
    return false;
  }
  std::unique_lock<std::mutex> lock(waiter->mutex);
  if (!waiter->done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return waiter->finished; })) {
    waiter->abandoned = true;  // the helper closes the descriptor
    return false;
  }
  if (!waiter->locked) sys::Close(fd);
  return waiter->locked;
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
  if (!Lock(fd, waitMs)) return false;  // the descriptor is closed
  HeldLocks()[path_] = HeldLock{fd, 1};
  held_ = true;
  return true;
}

void SettingsLock::Release() {
  if (!held_) return;
  held_ = false;
  auto it = HeldLocks().find(path_);
  if (it == HeldLocks().end() || --it->second.users > 0) return;
  sys::Flock(it->second.fd, LOCK_UN);
  sys::Close(it->second.fd);
  HeldLocks().erase(it);
}
