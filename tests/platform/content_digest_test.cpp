// The signature checked from the content's digest taken while the image was written: the
// same verdicts as the streamed check, no second pass for a signature over signed
// attributes, and the streamed check wherever that way does not apply.
#include "platform/content_digest.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "platform/code_signature.h"
#include "platform/signature_trailer.h"
#include "signing_kit.h"

namespace {

constexpr char kDigested[] = "content digested as it arrived";
constexpr size_t kBlock = 131072;  // the reception's block

std::string Content(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes = "\x7f" "ELF";
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xff));
  return bytes;
}

// Detached CMS over content by the test PKI's named signer: signed attributes (content
// type, signing time, message digest) unless plain, digest md.
std::string Signature(const std::string& content, const std::string& signer, bool attributes, const EVP_MD* md) {
  const SigningKit& kit = SigningKit::Get();
  const unsigned int flags =
      CMS_BINARY | CMS_PARTIAL | CMS_DETACHED | (attributes ? CMS_NOSMIMECAP : CMS_NOATTR);
  BIO* cb = BIO_new_file(kit.Cert(signer).c_str(), "r");
  BIO* kb = BIO_new_file(kit.Key(signer).c_str(), "r");
  X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
  std::string der;
  if (cms && CMS_add1_signer(cms, cert, key, md, flags)) {
    BIO* data = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    if (CMS_final(cms, data, nullptr, flags) == 1) {
      unsigned char* bytes = nullptr;
      int n = i2d_CMS_ContentInfo(cms, &bytes);
      if (n > 0) der.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
      OPENSSL_free(bytes);
    }
    BIO_free(data);
  }
  CMS_ContentInfo_free(cms);
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(cb);
  BIO_free(kb);
  return der;
}

std::string WithTrailer(const std::string& content, const std::string& der) {
  const uint32_t n = static_cast<uint32_t>(der.size());
  std::string d = {0, 0, 2, 0, 0, 0, 0, 0};
  for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<char>(n >> shift));
  return content + der + d + kSignatureMarker;
}

struct Case {
  const char* name;
  size_t contentSize;
  bool attributes;
  const EVP_MD* (*md)();
  const char* signer;
  // Changes made to the file after signing, to the image and the digest alike.
  long flipContentAt;    // -1: none; else an offset, counted from the content's end when < -1
  bool flipSignature;    // the last byte of the signature (the signer's signature value)
  // The digest given other bytes than the image: a damaged copy, or fewer bytes.
  bool digestOfOtherBytes;
  bool digestShort;
  SignatureStatus expected;
  bool digested;  // checked without a second pass
};

TEST(ContentDigest, TheSignatureIsCheckedFromTheDigestTakenOnTheWay) {
  ASSERT_TRUE(SigningKit::Get().Ok()) << "test PKI could not be made";
  const size_t large = 3 * kMaxSignatureTrailerBytes + 12345;  // the mark lies well inside
  const Case cases[] = {
      {"signed attributes, small file", 5000, true, EVP_sha256, "publisher", -1, false, false, false,
       SignatureStatus::Ok, true},
      {"signed attributes, large file", large, true, EVP_sha256, "publisher", -1, false, false, false,
       SignatureStatus::Ok, true},
      {"content byte flipped before the mark", large, true, EVP_sha256, "publisher", 10, false, false, false,
       SignatureStatus::BadSignature, false},
      {"last content byte flipped, after the mark", large, true, EVP_sha256, "publisher", -2, false, false, false,
       SignatureStatus::BadSignature, false},
      {"signature value flipped", large, true, EVP_sha256, "publisher", -1, true, false, false,
       SignatureStatus::BadSignature, false},
      {"digest of other bytes than the image", large, true, EVP_sha256, "publisher", -1, false, true, false,
       SignatureStatus::BadSignature, false},
      {"wrong publisher", large, true, EVP_sha256, "wrong-name", -1, false, false, false,
       SignatureStatus::WrongPublisher, false},
      {"untrusted CA", 5000, true, EVP_sha256, "foreign", -1, false, false, false, SignatureStatus::UnknownCA,
       false},
      // The ways the digest does not apply: the content streamed through the check.
      {"no signed attributes", large, false, EVP_sha256, "publisher", -1, false, false, false, SignatureStatus::Ok,
       false},
      {"no signed attributes, content flipped", large, false, EVP_sha256, "publisher", 10, false, false, false,
       SignatureStatus::BadSignature, false},
      {"signed attributes over SHA-384", large, true, EVP_sha384, "publisher", -1, false, false, false,
       SignatureStatus::Ok, false},
      {"digest short of the mark", large, true, EVP_sha256, "publisher", -1, false, false, true, SignatureStatus::Ok,
       false},
  };
  TrustAnchors anchors;
  anchors.pemFile = SigningKit::Get().CaPem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Content(7, c.contentSize);
    std::string der = Signature(content, c.signer, c.attributes, c.md());
    ASSERT_FALSE(der.empty());
    if (c.flipSignature) der.back() ^= 0x01;
    std::string file = WithTrailer(content, der);
    if (c.flipContentAt >= 0) file[static_cast<size_t>(c.flipContentAt)] ^= 0x01;
    if (c.flipContentAt < -1) file[content.size() - 1] ^= 0x01;
    std::string digestBytes = file;
    if (c.digestOfOtherBytes) digestBytes[20] ^= 0x01;
    if (c.digestShort) digestBytes.resize(digestBytes.size() / 2);

    // As the reception feeds them: block by block, image and digest from the same buffer.
    SealedProgram image;
    ContentDigest digest;
    std::string error;
    ASSERT_TRUE(image.Create(&error)) << error;
    ASSERT_TRUE(digest.Begin(file.size()));
    for (size_t at = 0; at < file.size(); at += kBlock) {
      const size_t n = std::min(kBlock, file.size() - at);
      ASSERT_TRUE(image.Append(file.data() + at, n, kMaxSignedFileBytes, &error)) << error;
      if (at < digestBytes.size()) digest.Add(digestBytes.data() + at, std::min(n, digestBytes.size() - at));
    }
    SignatureCheck check = VerifyProgramImage(std::move(image), digest, SigningKit::kPublisher, anchors);
    EXPECT_EQ(check.status, c.expected) << check.detail;
    EXPECT_EQ(check.detail.find(kDigested) != std::string::npos, c.digested) << check.detail;
    EXPECT_EQ(check.program.IsValid(), c.expected == SignatureStatus::Ok);
  }
}

TEST(ContentDigest, OnlyTheBytesBeforeTheMarkAreTaken) {
  SealedProgram image;
  std::string error;
  ASSERT_TRUE(image.Create(&error));
  const std::string bytes = Content(3, kMaxSignatureTrailerBytes + 1000);
  ASSERT_TRUE(image.Append(bytes.data(), bytes.size(), bytes.size(), &error));
  ContentDigest digest;
  ASSERT_TRUE(digest.Begin(bytes.size()));
  digest.Add(bytes.data(), 999);
  EXPECT_FALSE(digest.Complete());
  digest.Add(bytes.data() + 999, bytes.size() - 999);  // past the mark: left to Finish
  ASSERT_TRUE(digest.Complete());
  unsigned char out[kSha256Bytes];
  for (size_t size : {size_t(1000), size_t(5000), bytes.size()}) {
    ASSERT_TRUE(digest.Finish(image, size, out)) << size;
    EXPECT_EQ(HexText(out, sizeof out), Sha256Hex(bytes.data(), size)) << size;
  }
  EXPECT_FALSE(digest.Finish(image, 999, out)) << "a content ending before the mark";
}

}  // namespace
