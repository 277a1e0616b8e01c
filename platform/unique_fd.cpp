/*
 * Moves, gives up and closes the held descriptor; -1 marks an empty holder, so the destructor
 * closes nothing twice.
 */
#include "platform/unique_fd.h"

#include "platform/sys.h"

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) sys::Close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  const int fd = Release();
  return fd < 0 || sys::Close(fd) == 0;
}
