// The partial file of a reception, written through its descriptor: one system call per
// received block, straight from the block, and every failure seen where it happens. (A
// buffered stream splits each block into two writes and reports a full disk only when it
// is closed.)
#pragma once

#include <cstddef>

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file or truncates it, for writing. False when it cannot be opened (a
  // folder in its place, no such folder, no permission).
  bool Open(const char* path);
  // All of the bytes or false: a short write (full disk, file size limit) is a failure.
  // *written tells how many reached the file either way.
  bool Write(const void* data, size_t size, size_t* written);
  // False when the system reports a failure of the last writes at closing.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
