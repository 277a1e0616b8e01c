#include "support/bin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys.h"
#include "support/log_channel.h"

namespace {

// File-access failures go to standard output only.
constexpr uint32_t kFailureChannel = LOG_STDOUT;

bool IsFolder(FILE* stream) {
  struct stat st;
  return sys::FileStat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

const char* ModeFor(const char* path, int flags) {
  if (!(flags & BF_WRITE)) return "rb";
  if (flags & BF_APPEND) return (flags & BF_READ_WRITE) ? "a+b" : "ab";
  if (flags & BF_READ_WRITE) return Exists(path) ? "r+b" : "wb";
  return "wb";
}

// fopen with the mode's meaning, except that a file it creates is readable and writable by
// its owner only, whatever the umask.
FILE* OpenStream(const char* path, const char* mode) {
  int flags = O_CLOEXEC;
  if (mode[0] == 'r') {
    flags |= mode[1] == '+' ? O_RDWR : O_RDONLY;
  } else if (mode[0] == 'a') {
    flags |= O_CREAT | O_APPEND | (mode[1] == '+' ? O_RDWR : O_WRONLY);
  } else {
    flags |= O_CREAT | O_TRUNC | O_WRONLY;
  }
  int fd = sys::Open(path, flags, 0600);
  if (fd < 0) return nullptr;
  // fopen places a write-only appending stream at the end from the start (one that also
  // reads starts at the beginning); fdopen leaves the position alone.
  if (mode[0] == 'a' && mode[1] != '+') lseek(fd, 0, SEEK_END);
  FILE* stream = fdopen(fd, mode);
  if (!stream) sys::Close(fd);
  return stream;
}

}  // namespace

BinFile::BinFile(const char* path, int flags) {
  LogChannel log(kFailureChannel);
  for (int counter = kAttempts; counter > 0; --counter) {
    if (Open(path, flags)) return;
    log.WriteLine("BinFile fail (%d) in CTOR : open %s", counter, path ? path : "");
  }
}

bool BinFile::Open(const char* path, int flags) {
  Close();
  LogChannel log(kFailureChannel);
  const char* name = path ? path : "";
  for (int counter = kAttempts; counter > 0; --counter) {
    if (path) {
      stream_ = OpenStream(path, ModeFor(path, flags));
      // A folder opens for reading on Linux but is never a file to read.
      if (stream_ && IsFolder(stream_)) {
        fclose(stream_);
        stream_ = nullptr;
      }
      if (stream_) return true;
    }
    log.WriteLine("BinFile fail (%d) in Open %s", counter, name);
  }
  return false;
}

void BinFile::Close() {
  if (!stream_) return;
  FILE* stream = stream_;
  // Dropped whatever happens: a stream whose close failed is not closed again.
  stream_ = nullptr;
  if (fclose(stream) != 0) LogChannel(kFailureChannel).WriteLine("BinFile fail (%d) in Close : close", kAttempts);
}

long long BinFile::GetFileSize(const char* path) {
  if (!path) return 0;
  LogChannel log(kFailureChannel);
  for (int counter = kAttempts; counter > 0; --counter) {
    struct stat st;
    if (stat(path, &st) == 0) return st.st_size;
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    log.WriteLine("BinFile fail (%d) in GetFileSize(%s)", counter, path);
  }
  return -1;
}

long BinFile::Read(void* buffer, long count, long elementSize) {
  if (!stream_) return -1;
  if (count <= 0 || elementSize <= 0) return 0;
  LogChannel log(kFailureChannel);
  const long position = ftell(stream_);
  long got = 0;
  for (int counter = kAttempts; counter > 0; --counter) {
    got = long(fread(buffer, size_t(elementSize), size_t(count), stream_));
    if (got == count || feof(stream_)) return got;
    log.WriteLine("BinFile fail (%d) in Read %ldx%ld at %ld", counter, elementSize, count, position);
    clearerr(stream_);
    fseek(stream_, position, SEEK_SET);
  }
  return got;
}

long BinFile::Write(const void* data, long count, long elementSize) {
  if (!stream_) return -1;
  if (count <= 0 || elementSize <= 0) return 0;
  return long(fwrite(data, size_t(elementSize), size_t(count), stream_));
}

int BinFile::Seek(long offset, int origin) {
  if (!stream_) return -1;
  // The file layer's origins: 0 start, 2 current position, anything else the end.
  const int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_CUR : SEEK_END;
  LogChannel log(kFailureChannel);
  for (int counter = kAttempts; counter > 0; --counter) {
    if (fseek(stream_, offset, whence) == 0) return 0;
    log.WriteLine("BinFile fail (%d) in Seek %ld", counter, offset);
  }
  return -1;
}

long BinFile::Position() const { return stream_ ? ftell(stream_) : -1; }

bool BinFile::AtEnd() const { return !stream_ || feof(stream_) != 0; }
