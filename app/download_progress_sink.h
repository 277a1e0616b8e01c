// The Install page's view of the installer download: a sink that hands every block on to
// the next consumer unchanged and reports how much of the announced size has arrived.
#pragma once

#include <cstddef>
#include <functional>

#include "download/receive_sink.h"

class DownloadProgressSink : public ReceiveSink {
 public:
  using Report = std::function<void(long long received, long long total)>;
  // next may be null; report hears 0 of the size at the start, then the total after
  // every block.
  DownloadProgressSink(ReceiveSink* next, Report report);

  bool Begin(long long fileSize) override;
  bool Take(const void* data, size_t size) override;
  void WaitPending(size_t pending) override;
  bool HoldsFile() const override { return next_ && next_->HoldsFile(); }

 private:
  ReceiveSink* next_;
  Report report_;
  long long total_ = 0;
  long long received_ = 0;
};
