// Certificates and signatures at and below the signature floor, made at test time with the
// OpenSSL API (the command-line tool refuses to make some of them): short RSA keys, small
// EC curves, MD5 and SHA-1 certificate signatures and signer-info digests. Leaves and
// intermediates are issued by the test PKI's own CA, so only the weakness itself differs
// from a valid signature.
#pragma once

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "signing_kit.h"

namespace weak_pki {

struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
using Key = std::shared_ptr<EVP_PKEY>;
using Cert = std::shared_ptr<X509>;

// "RSA:1024", "EC:P-224", ...; each kind is made once per test program (key generation is
// the slow part).
inline Key MakeKey(const std::string& kind) {
  static std::map<std::string, Key> made;
  auto found = made.find(kind);
  if (found != made.end()) return found->second;
  const size_t colon = kind.find(':');
  const std::string type = kind.substr(0, colon), parameter = kind.substr(colon + 1);
  EVP_PKEY* key = type == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(std::stoul(parameter)))
                                : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", parameter.c_str());
  Key owned(key, KeyFree());
  made[kind] = owned;
  return owned;
}

inline Key ReadKey(const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return Key(key, KeyFree());
}

inline Cert ReadCert(const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  return Cert(cert, CertFree());
}

inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext) X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key with common name cn, issued by issuer (itself when null) and signed
// with md. A leaf gets the code-signing usages the verifier asks for; a CA the CA usages.
inline Cert Issue(const Key& key, const std::string& cn, bool ca, const EVP_MD* md, X509* issuer = nullptr,
                  EVP_PKEY* issuerKey = nullptr) {
  static long serial = 1000;
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* authority = issuer ? issuer : cert;
  AddExtension(cert, authority, NID_subject_key_identifier, "hash");
  AddExtension(cert, authority, NID_authority_key_identifier, "keyid");
  if (ca) {
    AddExtension(cert, authority, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, authority, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert, authority, NID_basic_constraints, "CA:FALSE");
    AddExtension(cert, authority, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert, authority, NID_ext_key_usage, "codeSigning");
  }
  X509_sign(cert, issuerKey ? issuerKey : key.get(), md);
  return Cert(cert, CertFree());
}

// The test PKI's trust anchor and its key.
inline Cert Ca() { return ReadCert(SigningKit::Get().CaPem()); }
inline Key CaKey() { return ReadKey(SigningKit::Get().Key("ca")); }

// Detached CMS over content, signed by signer with md in the signer info, the signer and
// the extra certificates embedded.
inline std::string CmsDer(const std::string& content, const Cert& signer, const Key& key, const EVP_MD* md,
                          const std::vector<Cert>& extra = {}) {
  const unsigned int flags = CMS_BINARY | CMS_NOATTR | CMS_PARTIAL | CMS_DETACHED;
  CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
  std::string bytes;
  if (cms && CMS_add1_signer(cms, signer.get(), key.get(), md, flags)) {
    for (const Cert& cert : extra) CMS_add1_cert(cms, cert.get());
    BIO* data = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    if (CMS_final(cms, data, nullptr, flags) == 1) {
      unsigned char* der = nullptr;
      int n = i2d_CMS_ContentInfo(cms, &der);
      if (n > 0) bytes.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
      OPENSSL_free(der);
    }
    BIO_free(data);
  }
  CMS_ContentInfo_free(cms);
  return bytes;
}

inline std::string Pem(const Cert& cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert.get());
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(n));
  BIO_free(bio);
  return text;
}

}  // namespace weak_pki
