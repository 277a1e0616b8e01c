// The MD5 digest of a sequence of blocks, computed on a helper thread (BlockWorker) while
// the caller goes on receiving and writing the next ones.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "download/block_worker.h"

class Md5;

class OverlappedDigest {
 public:
  OverlappedDigest();
  ~OverlappedDigest();
  OverlappedDigest(const OverlappedDigest&) = delete;
  OverlappedDigest& operator=(const OverlappedDigest&) = delete;

  // Queues a block. Its bytes must stay unchanged until WaitPending says it is done.
  void Add(const void* data, size_t size) { worker_.Add(data, size); }
  // Waits until at most `pending` of the queued blocks are still to be digested.
  void WaitPending(size_t pending) { worker_.WaitPending(pending); }
  // Waits for every block and finishes: 32 lower-case hexadecimal characters, or empty when
  // the digest failed. Only once.
  std::string FinishHex();

 private:
  std::unique_ptr<Md5> md5_;
  BlockWorker worker_;  // after md5_: stopped before it goes
};
