// A binary file with the retry policy of the file layer: every operation that can fail,
// except Write, makes up to 5 attempts and writes one line per failed attempt to
// standard output.
#pragma once

#include <cstdio>
#include <string>

enum : int {
  BF_READ_WRITE = 0x01,  // read access wanted together with write access
  BF_WRITE = 0x02,
  BF_APPEND = 0x04,
};

class BinFile {
 public:
  static constexpr int kAttempts = 5;

  BinFile() = default;
  BinFile(const char* path, int flags);
  // Does not close the stream: every user calls Close first.
  virtual ~BinFile() = default;

  // Files created here are readable and writable by their owner only.
  bool Open(const char* path, int flags);
  void Close();
  static long long GetFileSize(const char* path);  // 0 when missing, -1 after 5 failures
  long Read(void* buffer, long count, long elementSize);
  long Write(const void* data, long count, long elementSize);
  int Seek(long offset, int origin);  // 0 start, 2 current, 1 (or other) end
  long Position() const;
  bool AtEnd() const;
  bool IsOpen() const { return stream_ != nullptr; }

 private:
  FILE* stream_ = nullptr;
};
