// --- security-critical: reads the image digest an installer's signature vouches for ---
#include "platform/win32/authenticode_content.h"

#include <cstdint>

namespace {

constexpr unsigned char kSequence = 0x30, kSet = 0x31, kOid = 0x06, kOctetString = 0x04, kInteger = 0x02;
// The same byte serves as explicit and implicit [0]; the place in the structure decides which is
// meant.
constexpr unsigned char kExplicit0 = 0xA0, kImplicit0 = 0xA0, kImplicit1 = 0xA1;
constexpr char kSignedDataOid[] = "1.2.840.113549.1.7.2";

struct Item {
  unsigned char tag = 0;
  const unsigned char* body = nullptr;
  size_t size = 0;
};

// Definite-length DER items one after another within [p, end).
class DerCursor {
 public:
  // The cursor copies nothing, so the DER bytes must outlive it and the items it yields.
  DerCursor(const unsigned char* p, size_t size) : p_(p), end_(p + size) {}
  DerCursor(const Item& item) : p_(item.body), end_(item.body + item.size) {}
  bool AtEnd() const { return p_ == end_; }
  bool Next(Item* item) {
    // An item needs at least a tag and a length byte, so Next also returns false at the end;
    // callers that must tell the end from damage ask AtEnd.
    if (end_ - p_ < 2) return false;
    item->tag = p_[0];
    if ((item->tag & 0x1F) == 0x1F) return false;  // no high tag numbers here
    size_t length = p_[1], header = 2;
    // 0x80 announces an indefinite length, which this reader refuses.
    if (length == 0x80) return false;
    // Above 0x80 the low bits count the length bytes that follow: 82 01 2C means two of them,
    // 0x012C = 300, and a header of 4 bytes.
    if (length > 0x80) {
      const size_t octets = length - 0x80;
      // Four length bytes at most, and they must lie within the input before they are read.
      if (octets > 4 || static_cast<size_t>(end_ - p_) < 2 + octets) return false;
      length = 0;
      for (size_t i = 0; i < octets; ++i) length = length << 8 | p_[2 + i];
      header += octets;
    }
    // Compared with what is left after the header, not by adding to p_, so a huge length cannot
    // carry the pointer past the end.
    if (length > static_cast<size_t>(end_ - p_) - header) return false;
    item->body = p_ + header;
    item->size = length;
    p_ += header + length;
    return true;
  }
  // The item is consumed even when its tag differs, so a failed Expect cannot be followed by a try
  // for another tag.
  bool Expect(unsigned char tag, Item* item) { return Next(item) && item->tag == tag; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

bool Fail(const char* why, std::string* detail) {
  *detail = why;
  return false;
}

}  // namespace

std::string DottedOid(const unsigned char* body, size_t size) {
  // A set high bit means that more bytes follow, so a last byte with it leaves a number
  // unfinished.
  if (size == 0 || (body[size - 1] & 0x80)) return std::string();
  std::string text;
  uint64_t value = 0;
  bool first = true;
  for (size_t i = 0; i < size; ++i) {
    // Refuses a number whose next shift by 7 would push bits out of 64.
    if (value > (UINT64_MAX >> 7)) return std::string();
    value = value << 7 | (body[i] & 0x7F);
    if (body[i] & 0x80) continue;
    if (first) {
      // The first number packs two arcs as 40 * first + second: 0x2A is 42, giving "1.2". The
      // first arc is at most 2, so anything from 80 up belongs to it.
      const uint64_t arc = value < 40 ? 0 : value < 80 ? 1 : 2;
      text = std::to_string(arc) + "." + std::to_string(value - arc * 40);
      first = false;
    } else {
      text += "." + std::to_string(value);
    }
    value = 0;
  }
  return text;
}

// Walks down the nested structure with one cursor per level, asking AtEnd where nothing more may
// follow. A failure can leave content partly filled, so its fields count only after true; detail
// must not be null, as it is written either way.
bool ReadAuthenticodeContent(const unsigned char* der, size_t size, AuthenticodeContent* content, std::string* detail) {
  *content = AuthenticodeContent();
  DerCursor outer(der, size);
  Item contentInfo, item;
  if (!outer.Expect(kSequence, &contentInfo) || !outer.AtEnd())
    return Fail("signature is not one DER object", detail);
  DerCursor info(contentInfo);
  if (!info.Expect(kOid, &item) || DottedOid(item.body, item.size) != kSignedDataOid)
    return Fail("signature is not a PKCS #7 SignedData", detail);
  Item wrapped, signedData;
  if (!info.Expect(kExplicit0, &wrapped) || !info.AtEnd()) return Fail("SignedData missing", detail);
  DerCursor wrapper(wrapped);
  if (!wrapper.Expect(kSequence, &signedData) || !wrapper.AtEnd()) return Fail("SignedData malformed", detail);

  DerCursor body(signedData);
  Item digestAlgorithms, encapsulated;
  if (!body.Expect(kInteger, &item) || !body.Expect(kSet, &digestAlgorithms) || !body.Expect(kSequence, &encapsulated))
    return Fail("SignedData malformed", detail);
  // Certificates [0] and CRLs [1] may follow; then the signers' set ends the structure.
  Item signerInfos;
  if (!body.Next(&item)) return Fail("SignedData has no signers", detail);
  // Each optional part, when present, is stepped over by reading the next item, so item ends up on
  // what must be the signers' set.
  if (item.tag == kImplicit0 && !body.Next(&item)) return Fail("SignedData has no signers", detail);
  if (item.tag == kImplicit1 && !body.Next(&item)) return Fail("SignedData has no signers", detail);
  signerInfos = item;
  if (signerInfos.tag != kSet || !body.AtEnd()) return Fail("SignedData malformed after its certificates", detail);
  DerCursor signers(signerInfos);
  // Signers are only counted, not looked into. An empty set passes with a count of 0, which is
  // left to the caller to judge.
  while (!signers.AtEnd()) {
    if (!signers.Expect(kSequence, &item)) return Fail("signer information malformed", detail);
    ++content->signerCount;
  }

  DerCursor encap(encapsulated);
  if (!encap.Expect(kOid, &item) || DottedOid(item.body, item.size) != kSpcIndirectDataOid)
    return Fail("signed content is not Authenticode indirect data", detail);
  Item indirect;
  // wrapped is used again here; the SignedData items read through it point into der itself and
  // stay valid.
  if (!encap.Expect(kExplicit0, &wrapped) || !encap.AtEnd()) return Fail("indirect data missing", detail);
  DerCursor indirectWrapper(wrapped);
  if (!indirectWrapper.Expect(kSequence, &indirect) || !indirectWrapper.AtEnd())
    return Fail("indirect data malformed", detail);
  // Copied, because content may outlive der.
  content->indirectBody.assign(indirect.body, indirect.body + indirect.size);

  DerCursor spc(indirect);
  Item attribute, digestInfo, algorithm;
  if (!spc.Expect(kSequence, &attribute) || !spc.Expect(kSequence, &digestInfo) || !spc.AtEnd())
    return Fail("indirect data malformed", detail);
  DerCursor attr(attribute);
  if (!attr.Expect(kOid, &item)) return Fail("indirect data has no type", detail);
  content->dataType = DottedOid(item.body, item.size);
  DerCursor digest(digestInfo);
  if (!digest.Expect(kSequence, &algorithm) || !digest.Expect(kOctetString, &item) || !digest.AtEnd())
    return Fail("image digest malformed", detail);
  content->digest.assign(item.body, item.body + item.size);
  DerCursor alg(algorithm);
  // Parameters after the algorithm's OID are not looked at.
  if (!alg.Expect(kOid, &item)) return Fail("image digest has no algorithm", detail);
  content->digestOid = DottedOid(item.body, item.size);
  detail->clear();
  return true;
}
