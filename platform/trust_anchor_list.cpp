/*
 * Turns configured trust settings into text a person can compare by eye. The listing reads a PEM
 * file or in-memory text through one OpenSSL stream and collects a subject line per certificate,
 * while the fingerprint decodes a hexadecimal modulus and hashes its bytes. The two share no
 * state, and each reports a failure through its own problem text.
 */
#include "platform/trust_anchor_list.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/crypto.h"

namespace {

struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
using Bio = std::unique_ptr<BIO, BioFree>;
using Cert = std::unique_ptr<X509, CertFree>;

constexpr size_t kModulusDigits = 2 * kRsa1024Bytes;

std::string SubjectLine(X509* cert) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out) return "?";
  // Clearing the MSB flag leaves bytes above 0x7F as they are instead of printing them as
  // backslash escapes.
  X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long n = BIO_get_mem_data(out.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string("(empty subject)");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

AnchorList ListTrustAnchors(const TrustAnchors& anchors) {
  AnchorList list;
  Bio bio;
  // A named file wins over the built-in text even when it cannot be opened; there is no fallback.
  if (!anchors.pemFile.empty()) {
    list.source = "file " + anchors.pemFile;
    bio.reset(BIO_new_file(anchors.pemFile.c_str(), "r"));
    if (!bio) {
      list.problem = "cannot be read";
      return list;
    }
  } else if (!anchors.pemText.empty()) {
    list.source = "built-in";
    // The BIO reads pemText in place without copying it, so anchors must outlive bio.
    bio.reset(BIO_new_mem_buf(anchors.pemText.data(), static_cast<int>(anchors.pemText.size())));
  } else {
    list.source = "none";
    list.problem = "no trust anchors: no installer can run";
    return list;
  }
  // The loop stops at the first read that yields no certificate, be it the end of the text or an
  // undecodable block; subjects already read stay listed.
  while (bio) {
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) break;
    list.subjects.push_back(SubjectLine(cert.get()));
  }
  ERR_clear_error();  // the end of the PEM text reads as an error
  if (list.subjects.empty()) list.problem = "holds no certificate";
  return list;
}

std::string ModulusFingerprint(const std::string& text, std::string* problem) {
  // Blanks around the digits are tolerated, as the sealing step tolerates them.
  size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t\r\n");
  const std::string modulusHex = begin == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
  if (modulusHex.size() != kModulusDigits) {
    *problem = std::to_string(modulusHex.size()) + " characters, not " + std::to_string(kModulusDigits) +
               " hexadecimal digits";
    return "";
  }
  uint8_t modulus[kRsa1024Bytes];
  // Two digits make one byte, high half first: "A" and "f" give 10 << 4 | 15 = 175.
  for (size_t i = 0; i < kRsa1024Bytes; ++i) {
    int hi = HexDigit(modulusHex[2 * i]), lo = HexDigit(modulusHex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      *problem = "not hexadecimal";
      return "";
    }
    modulus[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  // A 1024-bit modulus has its top bit set; an RSA modulus is odd.
  if (!(modulus[0] & 0x80) || !(modulus[kRsa1024Bytes - 1] & 1)) {
    *problem = "not an odd 1024-bit number";
    return "";
  }
  std::string hex = Sha256Hex(modulus, sizeof modulus), out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!out.empty()) out += ':';
    out += hex.substr(i, 2);
  }
  return out;
}
