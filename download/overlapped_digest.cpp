/*
 * Add queues blocks under mutex_ and Run takes them in order, digesting outside the lock so that
 * the caller can go on queueing. busy_ counts a block from Add until its Update returns, and
 * WaitPending waits on that count. FinishHex comes last, after every Add.
 */
#include "download/overlapped_digest.h"

#include <system_error>

#include "platform/crypto.h"

OverlappedDigest::OverlappedDigest() : md5_(new Md5) {
  try {
    helper_ = std::thread(&OverlappedDigest::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: Add digests inline, which is slower but the same digest.
  }
}

OverlappedDigest::~OverlappedDigest() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  // Run empties the queue before it stops, so the bytes of queued blocks must live until this
  // join.
  if (helper_.joinable()) helper_.join();
}

void OverlappedDigest::Add(const void* data, size_t size) {
  if (size == 0) return;
  if (!helper_.joinable()) {
    if (!md5_->Update(data, size)) failed_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({static_cast<const unsigned char*>(data), size});
    ++busy_;
  }
  work_.notify_one();
}

void OverlappedDigest::WaitPending(size_t pending) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ <= pending; });
}

std::string OverlappedDigest::FinishHex() {
  // Once busy_ is zero the helper leaves md5_ alone, so it can be finished here.
  WaitPending(0);
  std::string hex = md5_->FinalHex();
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_ ? std::string() : hex;
}

void OverlappedDigest::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    Block block = queue_.front();
    queue_.pop_front();
    lock.unlock();
    const bool ok = md5_->Update(block.data, block.size);
    lock.lock();
    if (!ok) failed_ = true;
    --busy_;
    done_.notify_one();
  }
}
