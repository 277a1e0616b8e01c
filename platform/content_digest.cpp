/*
 * Takes the SHA-256 of an image's content while the image arrives, before it is known where its
 * signature trailer starts. Begin sets a mark the largest allowed trailer cannot reach, Add hashes
 * arriving bytes up to it, and Finish reads the remainder back from the stored image.
 */
#include "platform/content_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sealed_program.h"
#include "platform/signature_trailer.h"

struct ContentDigest::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {

// The tail from the mark to the content's end is read back in pieces of this size.
constexpr size_t kTailReadBytes = 64 * 1024;

}  // namespace

ContentDigest::ContentDigest() = default;
ContentDigest::~ContentDigest() = default;

bool ContentDigest::Begin(unsigned long long imageSize) {
  state_ = std::make_unique<State>();
  // An image no larger than the trailer limit gets mark 0, so Finish reads all its content back.
  mark_ = imageSize > kMaxSignatureTrailerBytes ? imageSize - kMaxSignatureTrailerBytes : 0;
  taken_ = 0;
  failed_ = !state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1;
  return !failed_;
}

void ContentDigest::Add(const void* data, size_t size) {
  if (failed_ || taken_ >= mark_) return;
  // A piece crossing the mark is cut there: with mark 100 and 90 taken, 30 bytes add 10.
  const size_t use = static_cast<size_t>(std::min<unsigned long long>(size, mark_ - taken_));
  if (EVP_DigestUpdate(state_->ctx, data, use) != 1) failed_ = true;
  taken_ += use;
}

bool ContentDigest::Complete() const { return !failed_ && taken_ == mark_; }

bool ContentDigest::Finish(const SealedProgram& image, size_t contentSize, unsigned char out[kSha256Bytes]) const {
  // Content ending before the mark is refused, because bytes beyond its end are already hashed.
  if (!Complete() || contentSize < mark_ || contentSize > image.Size()) return false;
  // Finalizing a copy keeps the running state usable for another Finish.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  bool ok = copy && EVP_MD_CTX_copy_ex(copy, state_->ctx) == 1;
  std::vector<unsigned char> piece(kTailReadBytes);
  std::string error;
  for (size_t at = static_cast<size_t>(mark_); ok && at < contentSize;) {
    const size_t n = std::min(piece.size(), contentSize - at);
    ok = image.ReadAt(piece.data(), n, at, &error) && EVP_DigestUpdate(copy, piece.data(), n) == 1;
    at += n;
  }
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(copy, out, &length) == 1 && length == kSha256Bytes;
  EVP_MD_CTX_free(copy);
  return ok;
}
