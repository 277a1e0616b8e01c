// Raised once when the stand-in stops, so that slow replies stop waiting at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
    cv_.notify_all();
  }
  // Waits the given time; false when the signal was raised (before or during the wait).
  bool Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_ = false;
};
