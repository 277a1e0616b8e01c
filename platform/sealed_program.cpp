#include "platform/sealed_program.h"

#include <fcntl.h>
#include <sys/mman.h>  // memfd_create
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

// Older C library headers lack the newer memfd and seal constants; the kernel either knows
// them or refuses the call with EINVAL, and both cases are handled below.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif
#ifndef F_SEAL_EXEC
#define F_SEAL_EXEC 0x0020
#endif

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// write may accept only part of the data, so the loop advances by what was taken and retries after
// a signal.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int CreateMemoryFile() {
  // A kernel that knows MFD_EXEC wants it said explicitly for a file that will be executed;
  // an older one rejects the unknown flag and makes the file executable by default.
  int fd = memfd_create("installer", MFD_ALLOW_SEALING | MFD_CLOEXEC | MFD_EXEC);
  // EINVAL is how an older kernel answers the unknown flag; other errors, such as running out of
  // descriptors, are left for the caller to report.
  if (fd < 0 && errno == EINVAL) fd = memfd_create("installer", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  return fd;
}

}  // namespace

void SealedProgram::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = 0;
  sealed_ = false;
}

bool SealedProgram::Create(std::string* error) {
  Close();
  int fd = CreateMemoryFile();
  if (fd < 0) {
    *error = SystemError("memfd_create");
    return false;
  }
  fd_ = fd;
  return true;
}

bool SealedProgram::Append(const void* data, size_t size, size_t maxSize, std::string* error) {
  if (fd_ < 0 || sealed_) {
    *error = "no memory file to write";
    return false;
  }
  // Compared by subtraction so the sum cannot wrap: with maxSize 100 and size 30, anything above
  // 70 bytes already stored is refused.
  if (size > maxSize || size_ > maxSize - size) {
    *error = "file larger than " + std::to_string(maxSize) + " bytes";
    return false;
  }
  if (!WriteAll(fd_, static_cast<const char*>(data), size)) {
    *error = SystemError("write to memory file");
    return false;
  }
  size_ += size;
  return true;
}

bool SealedProgram::CopyFrom(int sourceFd, size_t maxSize, std::string* error) {
  if (!Create(error)) return false;
  char buffer[kCopyBlock];
  off_t offset = 0;
  for (;;) {
    // pread takes an explicit offset, so the copy starts at byte 0 wherever the source descriptor
    // stands, and leaves that position alone.
    ssize_t n = pread(sourceFd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = SystemError("read");
      Close();
      return false;
    }
    if (n == 0) break;
    if (!Append(buffer, static_cast<size_t>(n), maxSize, error)) {
      Close();
      return false;
    }
    offset += n;
  }
  return true;
}

bool SealedProgram::ReadAt(void* buffer, size_t size, size_t offset, std::string* error) const {
  if (fd_ < 0 || offset > size_ || size > size_ - offset) {
    *error = "read outside the memory file";
    return false;
  }
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = pread(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before size_ said it would. It is an error, since callers count on
    // a completely filled buffer.
    if (n <= 0) {
      *error = n < 0 ? SystemError("read memory file") : "memory file shorter than expected";
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<size_t>(n);
  }
  return true;
}

bool SealedProgram::Truncate(size_t size, std::string* error) {
  if (fd_ < 0 || sealed_ || size > size_) {
    *error = "cannot cut the memory file";
    return false;
  }
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    *error = SystemError("ftruncate");
    return false;
  }
  size_ = size;
  return true;
}

// --- security-critical: after this point the image cannot change until it is started ---
bool SealedProgram::Seal(std::string* error) {
  if (fd_ < 0) {
    *error = "no memory file";
    return false;
  }
  if (sealed_) return true;
  // Only the owner may read or run it; the kernel's default for MFD_EXEC is 0777.
  if (fchmod(fd_, 0700) != 0) {
    *error = SystemError("fchmod");
    return false;
  }
  const int seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
  // F_SEAL_EXEC freezes the execute bits, so the mode has to be set before this call. A kernel
  // without that seal answers EINVAL and adds nothing, hence the second attempt with the other
  // four.
  if (fcntl(fd_, F_ADD_SEALS, seals | F_SEAL_EXEC) != 0 &&
      (errno != EINVAL || fcntl(fd_, F_ADD_SEALS, seals) != 0)) {
    *error = SystemError("seal memory file");
    return false;
  }
  // Reads the seals back and insists on the four basic ones; F_SEAL_EXEC is optional and therefore
  // not tested.
  int present = fcntl(fd_, F_GET_SEALS);
  if (present < 0 || (present & seals) != seals) {
    *error = "memory file not sealed";
    return false;
  }
  sealed_ = true;
  return true;
}
