#include "download/block_worker.h"

#include <system_error>
#include <utility>

BlockWorker::BlockWorker(Step step) : step_(std::move(step)) {
  try {
    helper_ = std::thread(&BlockWorker::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: Add works inline, which is slower but gives the same result.
  }
}

BlockWorker::~BlockWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  if (helper_.joinable()) helper_.join();
}

void BlockWorker::Add(const void* data, size_t size) {
  if (size == 0) return;
  if (!helper_.joinable()) {
    if (!step_(data, size)) failed_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({data, size});
    ++busy_;
  }
  work_.notify_one();
}

void BlockWorker::WaitPending(size_t pending) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ <= pending; });
}

bool BlockWorker::Finish() {
  WaitPending(0);
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

void BlockWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    Block block = queue_.front();
    queue_.pop_front();
    lock.unlock();
    const bool ok = step_(block.data, block.size);
    lock.lock();
    if (!ok) failed_ = true;
    --busy_;
    done_.notify_one();
  }
}
