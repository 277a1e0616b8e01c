// Windows: CryptoAPI takes the signed content in one piece and digests it itself, so no
// digest is taken while the image is written, and the check reads the image as before.
#include "platform/content_digest.h"

#include "platform/code_signature.h"

struct ContentDigest::State {};

ContentDigest::ContentDigest() = default;
ContentDigest::~ContentDigest() = default;

bool ContentDigest::Begin(unsigned long long) {
  failed_ = true;
  return false;
}

void ContentDigest::Add(const void*, size_t) {}

bool ContentDigest::Complete() const { return false; }

bool ContentDigest::Finish(const SealedProgram&, size_t, unsigned char*) const { return false; }

SignatureCheck VerifyProgramImage(SealedProgram image, const ContentDigest&, const std::string& publisher,
                                  const TrustAnchors& anchors) {
  return VerifyProgramImage(std::move(image), publisher, anchors);
}
