// The partial file of a reception, written through its descriptor: one system call per
// received block, straight from the block, and every failure seen where it happens. (A
// buffered stream splits each block into two writes and reports a full disk only when it
// is closed.)
#pragma once

#include <cstddef>
#include <string>

#include "support/private_folder.h"

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Makes the file anew, for writing, readable and writable by its owner only. Its folder
  // is opened without following a link in its place and must belong to this user; whatever
  // lay at the file's name before (a stale partial file, or a link planted there to lead
  // the download into another file) is removed, never written through. False when it cannot
  // be made (a folder in its place, no such folder, another user's folder, no permission).
  bool Open(const char* path);
  // All of the bytes or false: a short write (full disk, file size limit) is a failure.
  // *written tells how many reached the file either way.
  bool Write(const void* data, size_t size, size_t* written);
  // False when the system reports a failure of the last writes at closing.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Removes the file this object made (relative to its folder); a reception that does not
  // end with the file in place leaves no partial file behind.
  void Remove();

 private:
  int fd_ = -1;
  UniqueFd folder_;
  std::string name_;
  bool made_ = false;
};
