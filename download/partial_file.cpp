#include "download/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys.h"

PartialFile::~PartialFile() { Close(); }

bool PartialFile::Open(const char* path) {
  Close();
  made_ = false;
  if (!path || !*path) return false;
  const std::string full = path;
  const size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  name_ = full.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name_.empty()) return false;
  folder_.Reset(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!folder_.Valid() || sys::FileStat(folder_.Get(), &st) != 0 || st.st_uid != sys::Geteuid()) return false;
  // unlinkat removes a link itself; a folder in the file's place stays and fails the open.
  sys::UnlinkAt(folder_.Get(), name_.c_str(), 0);
  do {
    fd_ = CreatePrivateFileAt(folder_.Get(), name_, O_WRONLY);
  } while (fd_ < 0 && errno == EINTR);
  made_ = fd_ >= 0;
  return made_;
}

void PartialFile::Remove() {
  Close();
  if (made_) sys::UnlinkAt(folder_.Get(), name_.c_str(), 0);
  made_ = false;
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
  return sys::Close(fd) == 0;
}
