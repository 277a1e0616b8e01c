// A consumer of the bytes of one reception besides the partial file: it gets exactly the
// bytes written to that file, block by block, while they are still in cache, so a caller
// can build what it needs of the file (a copy, a digest) without reading it back. The
// reception knows nothing of what the sink makes of them.
#pragma once

#include <cstddef>

class ReceiveSink {
 public:
  virtual ~ReceiveSink() = default;
  // Before the first block: the size the reply announces. False refuses the file, and the
  // reception ends before the partial file is touched.
  virtual bool Begin(long long fileSize) = 0;
  // One block, after it was written to the partial file. False breaks the transfer off.
  virtual bool Take(const void* data, size_t size) = 0;
  // A sink that goes on reading a block after Take returned (on a helper thread) waits here
  // until at most `pending` of its blocks are still in use: the reception reuses a block's
  // memory only after this.
  virtual void WaitPending(size_t pending) { (void)pending; }
  // True when the sink keeps every byte itself and no file is wanted: the reception then
  // writes no partial file and places nothing, and a Take that fails breaks it off. Asked
  // after Begin.
  virtual bool HoldsFile() const { return false; }
};
