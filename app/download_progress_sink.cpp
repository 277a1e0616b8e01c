#include "app/download_progress_sink.h"

#include <utility>

DownloadProgressSink::DownloadProgressSink(ReceiveSink* next, Report report)
    : next_(next), report_(std::move(report)) {}

bool DownloadProgressSink::Begin(long long fileSize) {
  if (next_ && !next_->Begin(fileSize)) return false;
  total_ = fileSize;
  received_ = 0;
  if (report_) report_(0, total_);
  return true;
}

bool DownloadProgressSink::Take(const void* data, size_t size) {
  if (next_ && !next_->Take(data, size)) return false;
  received_ += static_cast<long long>(size);
  if (report_) report_(received_, total_);
  return true;
}

void DownloadProgressSink::WaitPending(size_t pending) {
  if (next_) next_->WaitPending(pending);
}
