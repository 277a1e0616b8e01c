#include "platform/code_signature.h"
#include "platform/signature_policy.h"
#include "platform/signature_trailer.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The content reaches the signature check in pieces of this size, never mapped whole.
constexpr int kContentReadBytes = 256 * 1024;

// --- RAII for the OpenSSL objects used here ---
struct CmsFree { void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); } };
struct StoreFree { void operator()(X509_STORE* p) const { X509_STORE_free(p); } };
struct StoreCtxFree { void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); } };
struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct CertsFree { void operator()(STACK_OF(X509)* p) const { sk_X509_pop_free(p, X509_free); } };
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using Store = std::unique_ptr<X509_STORE, StoreFree>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, StoreCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Certs = std::unique_ptr<STACK_OF(X509), CertsFree>;

using Verdict = SignatureVerdict;

Verdict Reject(SignatureStatus status, std::string detail) { return {status, std::move(detail)}; }

std::string OpenSslError() {
  unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (!code) return "no further detail";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

int LoadAnchors(X509_STORE* store, const TrustAnchors& anchors, std::string* source) {
  Bio bio;
  if (!anchors.pemFile.empty()) {
    bio.reset(BIO_new_file(anchors.pemFile.c_str(), "r"));
    *source = "trust anchors " + anchors.pemFile;
  } else if (!anchors.pemText.empty()) {
    bio.reset(BIO_new_mem_buf(anchors.pemText.data(), static_cast<int>(anchors.pemText.size())));
    *source = "built-in trust anchors";
  } else {
    *source = "no trust anchors configured";
    return 0;
  }
  const std::string where = *source;
  int count = 0;
  while (bio) {
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) break;
    if (X509_STORE_add_cert(store, cert.get()) == 1) ++count;
  }
  ERR_clear_error();
  if (count == 0) *source = "no certificate in the " + where;
  return count;
}

// A name as "CN=...,O=..." (RFC 2253, UTF-8), for the reasons support reads.
std::string NameText(const X509_NAME* name) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return "?";
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> CommonNames(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  std::vector<std::string> names;
  for (int i = X509_NAME_get_index_by_NID(subject, NID_commonName, -1); i >= 0;
       i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) {
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i)));
    names.push_back(n >= 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)) : std::string());
    OPENSSL_free(utf8);
  }
  return names;
}

KeyKind KindOf(EVP_PKEY* key) {
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS: return KeyKind::Rsa;
    case EVP_PKEY_EC: return KeyKind::Ec;
    default: return KeyKind::Other;
  }
}

// What the shared policy reads of the signer.
CertificateView SignerView(X509* signer) {
  CertificateView view;
  view.commonNames = CommonNames(signer);
  if (EVP_PKEY* key = X509_get0_pubkey(signer)) {
    view.key = KindOf(key);
    view.keyBits = EVP_PKEY_get_bits(key);
  }
  // OpenSSL has no code-signing purpose, so the usages are read here.
  const uint32_t flags = X509_get_extension_flags(signer);
  view.codeSigning = (flags & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN);
  view.digitalSignature = (flags & EXFLAG_KUSAGE) && (X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE);
  return view;
}

// --- security-critical: the floor every signature and certificate must meet ---
// (the keys' floor: signature_policy.h)
// Security level 2 (112 bits) makes OpenSSL's own chain check refuse short keys and MD5 or
// SHA-1 certificate signatures; the checks below add what it leaves out (the anchor's own
// signature, EC keys between 224 and 256 bits, the digests of the signer info).
constexpr int kChainAuthLevel = 2;

bool StrongDigest(int nid) {
  switch (nid) {
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
    case NID_sha512_256:
    case NID_sha3_256:
    case NID_sha3_384:
    case NID_sha3_512:
      return true;
    default:
      return false;
  }
}

std::string DigestName(int nid) {
  const char* name = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
  return name ? name : "an unknown digest";
}

// Empty when the key meets the floor, else why not.
std::string KeyWeakness(EVP_PKEY* key) {
  if (!key) return "no usable public key";
  CertificateView view;
  view.key = KindOf(key);
  view.keyBits = EVP_PKEY_get_bits(key);
  if (KeyMeetsFloor(view)) return {};
  const std::string bits = std::to_string(view.keyBits);
  switch (view.key) {
    case KeyKind::Rsa: return "RSA key of " + bits + " bits (at least " + std::to_string(kMinRsaBits) + " needed)";
    case KeyKind::Ec: return "EC key of " + bits + " bits (at least " + std::to_string(kMinEcBits) + " needed)";
    case KeyKind::Other: break;
  }
  const char* type = OBJ_nid2sn(EVP_PKEY_get_base_id(key));
  return std::string("key type ") + (type ? type : "unknown") + " not accepted (RSA or EC only)";
}

// The digest named by a signature algorithm (sha1WithRSAEncryption: SHA-1), or NID_undef
// when the algorithm names none (plain rsaEncryption: the signer info's digest is used).
int SignatureDigest(int signatureNid) {
  int digest = NID_undef, key = NID_undef;
  if (!OBJ_find_sigid_algs(signatureNid, &digest, &key)) return NID_undef;
  return digest;
}

Verdict CheckSignerInfoStrength(CMS_SignerInfo* info) {
  X509_ALGOR* digestAlgorithm = nullptr;
  X509_ALGOR* signatureAlgorithm = nullptr;
  CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digestAlgorithm, &signatureAlgorithm);
  const ASN1_OBJECT* object = nullptr;
  if (!digestAlgorithm) return Reject(SignatureStatus::BadSignature, "signer info names no digest");
  X509_ALGOR_get0(&object, nullptr, nullptr, digestAlgorithm);
  const int digest = OBJ_obj2nid(object);
  if (!StrongDigest(digest))
    return Reject(SignatureStatus::WeakSignature, "signer info digest " + DigestName(digest) + " is below SHA-256");
  if (signatureAlgorithm) {
    X509_ALGOR_get0(&object, nullptr, nullptr, signatureAlgorithm);
    const int signatureDigest = SignatureDigest(OBJ_obj2nid(object));
    if (signatureDigest != NID_undef && !StrongDigest(signatureDigest))
      return Reject(SignatureStatus::WeakSignature,
                    "signer info signature algorithm uses " + DigestName(signatureDigest) + ", below SHA-256");
  }
  return {SignatureStatus::Ok, {}};
}

// Every certificate of the built chain, the trust anchor included: a key that meets the
// floor, and a signature whose digest does.
Verdict CheckChainStrength(X509_STORE_CTX* ctx) {
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
  for (int i = 0; chain && i < sk_X509_num(chain); ++i) {
    X509* cert = sk_X509_value(chain, i);
    const std::string which = i == 0 ? "signer certificate" : "chain certificate " + std::to_string(i);
    std::string weakness = KeyWeakness(X509_get0_pubkey(cert));
    if (!weakness.empty()) return Reject(SignatureStatus::WeakSignature, which + ": " + weakness);
    const int digest = SignatureDigest(X509_get_signature_nid(cert));
    if (!StrongDigest(digest))
      return Reject(SignatureStatus::WeakSignature, which + " signed with " + DigestName(digest) + ", below SHA-256");
  }
  return {SignatureStatus::Ok, {}};
}

Verdict CheckChain(X509_STORE* store, X509* signer, STACK_OF(X509)* certs) {
  StoreCtx ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store, signer, certs) != 1)
    return Reject(SignatureStatus::UnknownCA, "cannot set up chain check: " + OpenSslError());
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
  if (X509_verify_cert(ctx.get()) == 1) return CheckChainStrength(ctx.get());
  int error = X509_STORE_CTX_get_error(ctx.get());
  ERR_clear_error();
  std::string why = std::string("certificate chain: ") + X509_verify_cert_error_string(error);
  switch (error) {
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
      return Reject(SignatureStatus::WeakSignature, why);
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return Reject(SignatureStatus::Expired, why);
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return Reject(SignatureStatus::WrongKeyUsage, why);
    default:
      return Reject(SignatureStatus::UnknownCA, why);
  }
}

// --- security-critical: the check of a signature over signed attributes, content digested ---
// The signer's signature over its signed attributes (OpenSSL's own check, which also holds
// the attributes to their rules), then the message digest among them against the content's
// SHA-256 taken as it was written. Null when this way does not apply: the caller streams
// the content through CMS_verify instead.
std::unique_ptr<Verdict> VerifyDigestedContent(CMS_SignerInfo* info, X509* signer, const SealedProgram& content,
                                               const ContentDigest* digest) {
  if (!digest || CMS_signed_get_attr_count(info) < 0) return nullptr;
  X509_ALGOR* digestAlgorithm = nullptr;
  CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digestAlgorithm, nullptr);
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, digestAlgorithm);
  unsigned char actual[kSha256Bytes];
  if (OBJ_obj2nid(object) != NID_sha256 || !digest->Finish(content, content.Size(), actual)) return nullptr;
  CMS_SignerInfo_set1_signer_cert(info, signer);
  if (CMS_SignerInfo_verify(info) != 1)
    return std::make_unique<Verdict>(
        Reject(SignatureStatus::BadSignature, "signature over the signed attributes does not match: " + OpenSslError()));
  ASN1_OCTET_STRING* signedDigest = static_cast<ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
      info, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
  if (!signedDigest || ASN1_STRING_length(signedDigest) != static_cast<int>(kSha256Bytes) ||
      CRYPTO_memcmp(ASN1_STRING_get0_data(signedDigest), actual, kSha256Bytes) != 0)
    return std::make_unique<Verdict>(
        Reject(SignatureStatus::BadSignature, "signature does not match the content: message digest differs"));
  return std::make_unique<Verdict>(Verdict{SignatureStatus::Ok, {}});
}

// --- security-critical: the signature check proper ---
Verdict VerifySignature(const SealedProgram& content, const std::vector<unsigned char>& der,
                        const std::string& publisher, const TrustAnchors& anchors, const ContentDigest* digest) {
  const unsigned char* p = der.data();
  Cms cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
  if (!cms || p != der.data() + der.size())
    return Reject(SignatureStatus::BadSignature, "signature is not a CMS object: " + OpenSslError());
  if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
    return Reject(SignatureStatus::BadSignature, "signature is not SignedData");
  if (CMS_is_detached(cms.get()) != 1 ||
      OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data)
    return Reject(SignatureStatus::BadSignature, "signature is not detached over plain data");
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
  if (sk_CMS_SignerInfo_num(signers) != 1)
    return Reject(SignatureStatus::BadSignature, "signature must carry exactly one signer");
  CMS_SignerInfo* info = sk_CMS_SignerInfo_value(signers, 0);
  Certs certs(CMS_get1_certs(cms.get()));
  X509* signer = nullptr;
  for (int i = 0; certs && i < sk_X509_num(certs.get()) && !signer; ++i)
    if (CMS_SignerInfo_cert_cmp(info, sk_X509_value(certs.get(), i)) == 0)
      signer = sk_X509_value(certs.get(), i);
  if (!signer) return Reject(SignatureStatus::BadSignature, "signer certificate not embedded");
  Verdict strength = CheckSignerInfoStrength(info);
  if (strength.status != SignatureStatus::Ok) return strength;

  Store store(X509_STORE_new());
  if (!store) return Reject(SignatureStatus::IoError, "no memory for the certificate store");
  std::string source;
  if (LoadAnchors(store.get(), anchors, &source) == 0)
    return Reject(SignatureStatus::UnknownCA, "nothing trusted: " + source);
  // The default purpose (e-mail signing) refuses code-signing certificates.
  X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
  // Inherited by the chain checks here and inside CMS_verify.
  X509_VERIFY_PARAM_set_auth_level(X509_STORE_get0_param(store.get()), kChainAuthLevel);

  Verdict chain = CheckChain(store.get(), signer, certs.get());
  if (chain.status != SignatureStatus::Ok) {
    // Support compares these with the anchors --check-settings lists.
    chain.detail += "; signer \"" + NameText(X509_get_subject_name(signer)) + "\" issued by \"" +
                    NameText(X509_get_issuer_name(signer)) + "\", looked for in the " + source;
    return chain;
  }
  const CertificateView view = SignerView(signer);
  Verdict usage = CheckUsage(view, "extended key usage");
  if (usage.status != SignatureStatus::Ok) return usage;
  Verdict named = CheckPublisher(view, publisher);
  if (named.status != SignatureStatus::Ok) return named;
  const std::string& name = view.commonNames[0];

  // The chain was checked above against the same store CMS_verify uses; with the content
  // digested as it arrived, what remains is the signer's signature and the digest it names.
  if (std::unique_ptr<Verdict> digested = VerifyDigestedContent(info, signer, content, digest)) {
    if (digested->status != SignatureStatus::Ok) return *digested;
    return {SignatureStatus::Ok, "signed by \"" + name + "\" (" + source + "), content digested as it arrived"};
  }

  // Otherwise the content is streamed to CMS_verify from the sealed memory file, which
  // digests it as it reads: the image is read once, in large pieces through a buffering BIO, and never
  // held in the process's memory. (A descriptor BIO reads from the file's offset, which
  // nothing else uses.)
  if (lseek(content.Fd(), 0, SEEK_SET) != 0)
    return Reject(SignatureStatus::IoError, std::string("seek in memory file: ") + std::strerror(errno));
  Bio data(BIO_new_fd(content.Fd(), BIO_NOCLOSE));
  Bio buffered(BIO_new(BIO_f_buffer()));
  if (!data || !buffered || BIO_set_read_buffer_size(buffered.get(), kContentReadBytes) != 1)
    return Reject(SignatureStatus::IoError, "no memory for the content");
  BIO_push(buffered.get(), data.get());
  // Full verification: chain again and the signature over the content. No flag that skips
  // any part of it is ever passed.
  const bool verified = CMS_verify(cms.get(), nullptr, store.get(), buffered.get(), nullptr, CMS_BINARY) == 1;
  BIO_pop(buffered.get());  // each BIO is freed by its own owner again
  if (!verified)
    return Reject(SignatureStatus::BadSignature, "signature does not match the content: " + OpenSslError());
  return {SignatureStatus::Ok, "signed by \"" + name + "\" (" + source + ")"};
}


// The trailer, the seal and the order of the steps are shared (signature_trailer); only the
// check of the signature itself is this platform's.
SignatureCheck CheckImage(SignatureCheck check, const std::string& publisher, const TrustAnchors& anchors,
                          const ContentDigest* digest = nullptr) {
  return CheckSealedImage(std::move(check), [&](const SealedProgram& content, const std::vector<unsigned char>& der) {
    Verdict verdict = VerifySignature(content, der, publisher, anchors, digest);
    ERR_clear_error();
    return verdict;
  });
}

}  // namespace

bool ReadProgramFile(const std::string& path, SealedProgram* program, std::string* error) {
  UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  return program->CopyFrom(file.Get(), kMaxSignedFileBytes, error);
}

SignatureCheck VerifyProgramImage(SealedProgram image, const std::string& publisher, const TrustAnchors& anchors) {
  ERR_clear_error();
  SignatureCheck check;
  check.program = std::move(image);
  return CheckImage(std::move(check), publisher, anchors);
}

SignatureCheck VerifyProgramImage(SealedProgram image, const ContentDigest& digest, const std::string& publisher,
                                  const TrustAnchors& anchors) {
  ERR_clear_error();
  SignatureCheck check;
  check.program = std::move(image);
  return CheckImage(std::move(check), publisher, anchors, &digest);
}
