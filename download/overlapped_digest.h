// The MD5 digest of a sequence of blocks, computed on a helper thread while the caller
// goes on receiving and writing the next ones: on a single core the digest is the slowest
// step of a reception, so it runs beside the rest instead of after it. The helper only
// reads the blocks it is given; everything else stays on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Md5;

class OverlappedDigest {
 public:
  OverlappedDigest();
  ~OverlappedDigest();
  OverlappedDigest(const OverlappedDigest&) = delete;
  OverlappedDigest& operator=(const OverlappedDigest&) = delete;

  // Queues a block. Its bytes must stay unchanged until WaitPending says it is done.
  // Without a helper thread (none could be started) the block is digested at once.
  void Add(const void* data, size_t size);
  // Waits until at most `pending` of the queued blocks are still to be digested.
  void WaitPending(size_t pending);
  // Waits for every block and finishes: 32 lower-case hexadecimal characters, or empty when
  // the digest failed. Only once.
  std::string FinishHex();

 private:
  struct Block {
    const unsigned char* data;
    size_t size;
  };
  void Run();

  std::unique_ptr<Md5> md5_;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Block> queue_;
  size_t busy_ = 0;  // blocks queued or being digested
  bool stop_ = false;
  std::thread helper_;
};
