// Work over a sequence of blocks done on a helper thread while the caller goes on receiving
// and writing the next ones: on a single core a digest is the slowest step of a reception,
// so it runs beside the rest instead of after it. The helper only reads the blocks it is
// given, in order; everything else stays on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BlockWorker {
 public:
  // What is done with each block; false marks the whole sequence as failed.
  using Step = std::function<bool(const void* data, size_t size)>;
  explicit BlockWorker(Step step);
  ~BlockWorker();
  BlockWorker(const BlockWorker&) = delete;
  BlockWorker& operator=(const BlockWorker&) = delete;

  // Queues a block. Its bytes must stay unchanged until WaitPending says it is done.
  // Without a helper thread (none could be started) the block is worked on at once.
  void Add(const void* data, size_t size);
  // Waits until at most `pending` of the queued blocks are still to be worked on.
  void WaitPending(size_t pending);
  // Waits for every block; false when a step failed.
  bool Finish();

 private:
  struct Block {
    const void* data;
    size_t size;
  };
  void Run();

  Step step_;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Block> queue_;
  size_t busy_ = 0;  // blocks queued or being worked on
  bool stop_ = false;
  std::thread helper_;
};
