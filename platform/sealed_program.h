// A program image held in an anonymous memory file (memfd) that is sealed once filled:
// nobody can write, grow or shrink it afterwards, so the bytes that were checked are the
// bytes that run. Move-only owner of the descriptor. (On Windows the image is a file of its
// own, held open with read sharing only once sealed: platform/win32/sealed_program.cpp.)
//
// On Linux the image lives in the kernel, not in the process: its pages are shared memory (counted
// against the memory limits of the user's session like any tmpfs file, and swapped, never
// written to disk otherwise), and it is read and written in pieces, never mapped, so the
// program's own resident memory does not grow with the image.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

class SealedProgram {
 public:
  SealedProgram() = default;
  ~SealedProgram() { Close(); }
  SealedProgram(SealedProgram&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        size_(std::exchange(other.size_, 0)),
        sealed_(std::exchange(other.sealed_, false)),
        fileName_(std::move(other.fileName_)) {}
  SealedProgram& operator=(SealedProgram&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
      size_ = std::exchange(other.size_, 0);
      sealed_ = std::exchange(other.sealed_, false);
      fileName_ = std::move(other.fileName_);
    }
    return *this;
  }
  SealedProgram(const SealedProgram&) = delete;
  SealedProgram& operator=(const SealedProgram&) = delete;

  // The name the image runs under where the system shows one: on Windows the held file's
  // name (an .exe, in a folder of its own), which the system's elevation and the user
  // see. Takes effect at the next Create or CopyFrom.
  void SetFileName(const std::string& name) { fileName_ = name; }

  // A new, empty, unsealed memory file (close-on-exec, executable).
  bool Create(std::string* error);
  // Adds bytes at the end of the unsealed file; never more than maxSize bytes in all.
  bool Append(const void* data, size_t size, size_t maxSize, std::string* error);
  // Copies everything an open file holds, from its start, into a new unsealed memory file.
  // At most maxSize bytes; false with *error otherwise.
  bool CopyFrom(int sourceFd, size_t maxSize, std::string* error);
  // Exactly size bytes from offset of the image, else false.
  bool ReadAt(void* buffer, size_t size, size_t offset, std::string* error) const;
  // Cuts the unsealed copy to its first size bytes.
  bool Truncate(size_t size, std::string* error);
  // Gives the file mode 0700 and seals it against writing, growing, shrinking and further
  // seals (and against mode changes where the kernel knows that seal).
  bool Seal(std::string* error);

  bool IsValid() const { return fd_ >= 0; }
  bool IsSealed() const { return sealed_; }
  int Fd() const { return fd_; }
  size_t Size() const { return size_; }
  void Close();

 private:
  int fd_ = -1;
  size_t size_ = 0;
  bool sealed_ = false;
  std::string fileName_;
};
