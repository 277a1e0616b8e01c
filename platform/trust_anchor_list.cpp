/*
 * Lists the subjects of the trust anchors for display. ListTrustAnchors opens one PEM source as a
 * BIO, reads certificates from it until a read fails, and has SubjectLine turn each into text. A
 * file path wins over the built-in text, and an unreadable file is reported without falling back
 * on that text.
 */
#include "platform/trust_anchor_list.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

// The Linux form, over OpenSSL (platform/win32/trust_anchor_list.cpp is the Windows one);
// the key's fingerprint is shared (modulus_fingerprint.cpp).
namespace {

struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
using Bio = std::unique_ptr<BIO, BioFree>;
using Cert = std::unique_ptr<X509, CertFree>;

std::string SubjectLine(X509* cert) {
  Bio out(BIO_new(BIO_s_mem()));
  if (!out) return "?";
  // Without the ESC_MSB flag, bytes beyond ASCII are printed as they are, not as escapes.
  X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  // data points into the BIO's own memory, so the text is copied before out is freed.
  long n = BIO_get_mem_data(out.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string("(empty subject)");
}

}  // namespace

AnchorList ListTrustAnchors(const TrustAnchors& anchors) {
  AnchorList list;
  Bio bio;
  if (!anchors.pemFile.empty()) {
    list.source = "file " + anchors.pemFile;
    bio.reset(BIO_new_file(anchors.pemFile.c_str(), "r"));
    if (!bio) {
      list.problem = "cannot be read";
      return list;
    }
  } else if (!anchors.pemText.empty()) {
    list.source = "built-in";
    bio.reset(BIO_new_mem_buf(anchors.pemText.data(), static_cast<int>(anchors.pemText.size())));
  } else {
    list.source = "none";
    list.problem = "no trust anchors: no installer can run";
    return list;
  }
  while (bio) {
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) break;
    list.subjects.push_back(SubjectLine(cert.get()));
  }
  ERR_clear_error();  // the end of the PEM text reads as an error
  if (list.subjects.empty()) list.problem = "holds no certificate";
  return list;
}
