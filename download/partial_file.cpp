#include "download/partial_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

PartialFile::~PartialFile() { Close(); }

bool PartialFile::Open(const char* path) {
  Close();
  if (!path || !*path) return false;
  do {
    fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool PartialFile::Write(const void* data, size_t size, size_t* written) {
  *written = 0;
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    *written += static_cast<size_t>(n);
  }
  return true;
}

bool PartialFile::Close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  // Not retried: after close the descriptor is gone whatever it reported.
  return close(fd) == 0;
}
