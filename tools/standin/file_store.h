// The folder whose files the update endpoint serves. A requested name uses "\" between
// folders (the service's form) and must stay inside the folder.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// An open file to stream: the descriptor closes when the last holder lets go.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

struct ServedFile {
  std::shared_ptr<OpenFile> file;
  unsigned long long size = 0;
  std::string md5;  // 16 raw bytes
};

class FileStore {
 public:
  explicit FileStore(std::string dir) : dir_(std::move(dir)) {}

  // Opens the named file. False (the caller answers 404) when there is no folder, the name
  // is empty, absolute, holds a ".." part, or names no regular file.
  bool Open(const std::string& serviceName, ServedFile* out, std::string* why);

 private:
  // Digest of a file, reused while its size and modification time stay the same, so a
  // large file is not read twice for every request.
  bool DigestOf(int fd, const std::string& path, unsigned long long size, long long mtimeNs, std::string* md5);

  std::string dir_;
  std::mutex mutex_;
  struct CachedDigest {
    unsigned long long size;
    long long mtimeNs;
    std::string md5;
  };
  std::map<std::string, CachedDigest> digests_;
};
