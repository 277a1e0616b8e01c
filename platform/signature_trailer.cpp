// --- security-critical: every signed program's bytes pass through here first ---
// Review with care: a fault here lets a forged trailer choose what the signature check
// sees as content and signature, on every platform at once.
#include "platform/signature_trailer.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kDescriptorSize = 12;
constexpr size_t kTrailerSize = kDescriptorSize + kSignatureMarkerSize;
constexpr unsigned char kIdTypePkcs7 = 2;

SignatureStatus Reject(SignatureStatus status, std::string text, std::string* detail) {
  *detail = std::move(text);
  return status;
}

}  // namespace

// Reads a short length directly from the second byte, or a long one from the octets it announces.
// The bytes 30 82 01 F4 announce two octets, giving length 500 and a result of 504 with the 4
// header bytes. When only the contents run past size, the full claimed length is still returned
// together with *cut, so callers must test *cut first.
size_t DerObjectLength(const unsigned char* data, size_t size, bool* cut) {
  *cut = false;
  if (size < 2) {
    *cut = true;
    return 0;
  }
  if (data[0] != 0x30) return 0;  // a ContentInfo is a SEQUENCE
  size_t header = 2, length = data[1];
  if (length == 0x80) return 0;  // indefinite length is not DER
  if (length > 0x80) {
    size_t octets = length - 0x80;
    // Four octets are as many as the accumulated length is allowed; longer forms count as
    // unreadable.
    if (octets > 4) return 0;
    if (size < 2 + octets) {
      *cut = true;
      return 0;
    }
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = (length << 8) | data[2 + i];
    header += octets;
  }
  // The header bytes are known to be present here, so the subtraction cannot wrap.
  if (length > size - header) *cut = true;
  return header + length;
}

SignatureStatus ParseSignatureTrailer(const SealedProgram& image, size_t* contentSize,
                                      std::vector<unsigned char>* signature, std::string* detail) {
  const size_t size = image.Size();
  unsigned char tail[kTrailerSize];
  // A file shorter than the trailer is read whole. The marker is then compared at the end of what
  // was read, which lets a short file with a marker be told apart from one without.
  const size_t tailSize = size < kTrailerSize ? size : kTrailerSize;
  std::string error;
  if (!image.ReadAt(tail, tailSize, size - tailSize, &error)) return Reject(SignatureStatus::IoError, error, detail);
  if (size < kSignatureMarkerSize ||
      std::memcmp(tail + tailSize - kSignatureMarkerSize, kSignatureMarker, kSignatureMarkerSize) != 0)
    return Reject(SignatureStatus::NoTrailer, "no signature marker at the end of the file", detail);
  if (size < kTrailerSize)
    return Reject(SignatureStatus::Truncated, "no room for the signature descriptor", detail);
  // The descriptor starts at tail[0] only because the size test above guarantees that all 40 bytes
  // were read.
  const unsigned char* d = tail;
  // algorithm, hash, id type, signer length, key id length, three padding bytes
  if (d[0] || d[1] || d[2] != kIdTypePkcs7 || d[3] || d[4] || d[5] || d[6] || d[7])
    return Reject(SignatureStatus::BadSignature, "signature descriptor is not a plain PKCS #7 one", detail);
  // The length is big-endian: bytes 0, 0, 4, 0 mean 1024.
  uint32_t length = (uint32_t(d[8]) << 24) | (uint32_t(d[9]) << 16) | (uint32_t(d[10]) << 8) | d[11];
  if (length == 0) return Reject(SignatureStatus::BadSignature, "empty signature", detail);
  // The content must keep at least one byte.
  if (length >= size - kTrailerSize)
    return Reject(SignatureStatus::Truncated, "signature length " + std::to_string(length) + " exceeds the file",
                  detail);
  if (length > kMaxSignatureBytes)
    return Reject(SignatureStatus::BadSignature,
                  "signature of " + std::to_string(length) + " bytes is larger than any signature", detail);
  // Allocation waits until the length has passed both the file size and the fixed bound.
  signature->resize(length);
  // The signature sits between content and descriptor. In a file of 10000 bytes with a 1024-byte
  // signature it starts at 10000 - 40 - 1024 = 8936, which is also the content size.
  if (!image.ReadAt(signature->data(), length, size - kTrailerSize - length, &error))
    return Reject(SignatureStatus::IoError, error, detail);
  bool cut = false;
  size_t objectLength = DerObjectLength(signature->data(), length, &cut);
  if (cut) return Reject(SignatureStatus::Truncated, "signature object cut short", detail);
  // Equality also refuses extra bytes after the object, which would otherwise be neither content
  // nor signature.
  if (objectLength != length)
    return Reject(SignatureStatus::BadSignature, "signature is not one DER object of the stated length", detail);
  *contentSize = size - kTrailerSize - length;
  detail->clear();
  return SignatureStatus::Ok;
}

// The status names are the same on every platform.
const char* SignatureStatusText(SignatureStatus status) {
  switch (status) {
    case SignatureStatus::Ok: return "valid signature";
    case SignatureStatus::NoTrailer: return "no trailer";
    case SignatureStatus::BadSignature: return "bad signature";
    case SignatureStatus::WrongPublisher: return "wrong publisher";
    case SignatureStatus::UnknownCA: return "unknown CA";
    case SignatureStatus::Expired: return "expired certificate";
    case SignatureStatus::WrongKeyUsage: return "wrong key usage";
    case SignatureStatus::Truncated: return "truncated";
    case SignatureStatus::IoError: return "input/output error";
    case SignatureStatus::WeakSignature: return "weak signature";
  }
  // Reached only by a value outside the listed statuses.
  return "unknown status";
}

SignatureCheck FinishSignatureCheck(SignatureCheck check, SignatureStatus status, const std::string& detail) {
  check.status = status;
  check.detail = std::string(SignatureStatusText(status)) + ": " + detail;
  if (status != SignatureStatus::Ok) check.program.Close();
  return check;
}

SignatureCheck CheckSealedImage(SignatureCheck check, const SealedContentVerifier& verify) {
  auto finish = [&check](SignatureStatus status, const std::string& detail) {
    return FinishSignatureCheck(std::move(check), status, detail);
  };
  if (!check.program.IsValid() || check.program.IsSealed())
    return finish(SignatureStatus::IoError, "no unsealed program image");
  if (check.program.Size() < kSignatureMarkerSize)
    return finish(SignatureStatus::NoTrailer,
                  "file of " + std::to_string(check.program.Size()) + " bytes has no room for a signature");
  size_t contentSize = 0;
  std::vector<unsigned char> der;
  std::string detail;
  const SignatureStatus trailer = ParseSignatureTrailer(check.program, &contentSize, &der, &detail);
  if (trailer != SignatureStatus::Ok) return finish(trailer, detail);
  std::string error;
  if (!check.program.Truncate(contentSize, &error) || !check.program.Seal(&error))
    return finish(SignatureStatus::IoError, error);
  SignatureVerdict verdict = verify(check.program, der);
  return finish(verdict.status, verdict.detail);
}

SignatureCheck VerifyCodeSignature(const std::string& path, const std::string& publisher,
                                   const TrustAnchors& anchors) {
  SignatureCheck check;
  std::string error;
  if (!ReadProgramFile(path, &check.program, &error))
    return FinishSignatureCheck(std::move(check), SignatureStatus::IoError, path + ": " + error);
  return VerifyProgramImage(std::move(check.program), publisher, anchors);
}
