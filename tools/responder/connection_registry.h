// The open connections of the responder, so that stopping can wake every one of them.
#pragma once

#include <sys/socket.h>

#include <mutex>
#include <set>

class ConnectionRegistry {
 public:
  // False when the responder is already stopping: the caller closes the socket at once.
  bool Add(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    fds_.insert(fd);
    return true;
  }
  void Remove(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    fds_.erase(fd);
  }
  // Shuts every open socket down; their threads see the end and finish.
  void StopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
  }

 private:
  std::mutex mutex_;
  std::set<int> fds_;
  bool stopping_ = false;
};
