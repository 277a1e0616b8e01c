#include "download/overlapped_digest.h"

#include "platform/crypto.h"

OverlappedDigest::OverlappedDigest()
    : md5_(new Md5), worker_([this](const void* data, size_t size) { return md5_->Update(data, size); }) {}

OverlappedDigest::~OverlappedDigest() = default;

std::string OverlappedDigest::FinishHex() {
  const bool ok = worker_.Finish();
  std::string hex = md5_->FinalHex();
  return ok ? hex : std::string();
}
