#include "platform/named_lock.h"
#include "platform/lock_name.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Only absolute folders count: a relative one would depend on the current directory.
void AddFolder(std::vector<std::string>* folders, const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') folders->push_back(WithSlash(folder));
}

}  // namespace

NamedLock::NamedLock(const char* name, const std::string& fallbackFolder)
    : name_(CleanLockName(name)), fallback_(fallbackFolder) {}

NamedLock::~NamedLock() { Unlock(); }

bool NamedLock::TryLock() {
  if (fd_ >= 0) return true;
  std::vector<std::string> folders;
  if (const char* runtime = getenv("XDG_RUNTIME_DIR")) AddFolder(&folders, runtime);
  AddFolder(&folders, fallback_);
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) {
    AddFolder(&folders, data);
  } else if (const char* home = getenv("HOME")) {
    AddFolder(&folders, std::string(home) + "/.local/share");
  }
  path_.clear();
  for (const std::string& folder : folders) {
    std::string path = folder + name_ + ".lock";
    int fd;
    do {
      fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;  // folder missing or not ours: try the next place
    path_ = path;
    int rc;
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      fd_ = fd;
      return true;
    }
    close(fd);
    return false;  // held by someone else: that is the answer, not a reason to look elsewhere
  }
  return false;
}

void NamedLock::Unlock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}
