/*
 * Takes write access away by mode bits, or by the immutable flag for root or on request, and gives
 * it back in the destructor. byMode_ remembers which way was used so that the undo matches, and
 * nothing is undone while ok_ is false.
 */
#include "testkit/unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

Unwritable::Unwritable(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) return;
  if (geteuid() != 0) {
    oldMode_ = st.st_mode & 07777;
    ok_ = chmod(path_.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444) == 0;
    byMode_ = ok_;
    return;
  }
  ok_ = SetImmutable(true);
}

Unwritable::~Unwritable() {
  if (!ok_) return;
  if (byMode_) chmod(path_.c_str(), oldMode_);
  else SetImmutable(false);
}

std::unique_ptr<Unwritable> Unwritable::Immutable(const std::string& path) {
  auto u = std::unique_ptr<Unwritable>(new Unwritable());
  u->path_ = path;
  u->ok_ = u->SetImmutable(true);
  return u;
}

bool Unwritable::SetImmutable(bool on) {
  int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first so that the other attributes survive the write.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}
