// A program image held in an anonymous memory file (memfd) that is sealed once filled:
// nobody can write, grow or shrink it afterwards, so the bytes that were checked are the
// bytes that run. Move-only owner of the descriptor.
#pragma once

#include <cstddef>
#include <string>

class SealedProgram {
 public:
  SealedProgram() = default;
  ~SealedProgram();
  SealedProgram(SealedProgram&& other) noexcept;
  SealedProgram& operator=(SealedProgram&& other) noexcept;
  SealedProgram(const SealedProgram&) = delete;
  SealedProgram& operator=(const SealedProgram&) = delete;

  // Copies everything an open file holds, from its start, into a new unsealed memory file
  // (close-on-exec, executable). At most maxSize bytes; false with *error otherwise.
  bool CopyFrom(int sourceFd, size_t maxSize, std::string* error);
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
};

// A read-only shared mapping of a descriptor's first bytes; unmapped on destruction.
class ReadOnlyMapping {
 public:
  ReadOnlyMapping() = default;
  ~ReadOnlyMapping();
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

  bool Map(int fd, size_t size, std::string* error);
  const unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }
  void Unmap();

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};
