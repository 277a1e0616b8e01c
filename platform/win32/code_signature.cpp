// Code signature of a downloaded program on Windows: the same appended-CMS layout and the
// same policy as on Linux, checked with CryptoAPI (CryptMsg*, CertGetCertificateChain).
//
// Never WinVerifyTrust: under Wine it checks only the digest and trusts any root, expired
// certificates and wrong usages, so a test run under Wine could not tell a sound check from
// a hollow one. Never the system's certificate store either: only the configured anchors
// are trusted. Wine needs five things done its way, marked below where they are done.
#include "platform/code_signature.h"
#include "platform/signature_trailer.h"
#include "platform/win32/anchor_store.h"

#include <windows.h>
#include <wincrypt.h>
#include <io.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr DWORD kMinRsaBits = 2048;
constexpr DWORD kMinEcBits = 256;

using Verdict = SignatureVerdict;

Verdict Reject(SignatureStatus status, std::string detail) { return {status, std::move(detail)}; }

std::string SystemError() { return "error " + std::to_string(GetLastError()); }

struct MsgCloser { void operator()(HCRYPTMSG m) const { CryptMsgClose(m); } };
struct StoreCloser { void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); } };
struct CertFreer { void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); } };
struct ChainFreer { void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); } };
struct EngineFreer { void operator()(HCERTCHAINENGINE e) const { CertFreeCertificateChainEngine(e); } };
struct LocalFreer { void operator()(void* p) const { LocalFree(p); } };
using Msg = std::unique_ptr<void, MsgCloser>;
using Store = std::unique_ptr<void, StoreCloser>;
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFreer>;
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;
using Engine = std::unique_ptr<void, EngineFreer>;

bool GetParam(HCRYPTMSG msg, DWORD type, std::vector<BYTE>* value) {
  DWORD size = 0;
  if (!CryptMsgGetParam(msg, type, 0, nullptr, &size)) return false;
  value->resize(size);
  return CryptMsgGetParam(msg, type, 0, value->data(), &size) != FALSE;
}

std::string Utf8(const wchar_t* text, size_t length) {
  std::string out;
  if (!length) return out;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// The subject's common names: the last one found, and how many there are.
std::string CommonNames(PCCERT_CONTEXT cert, int* count) {
  *count = 0;
  CERT_NAME_INFO* name = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, cert->pCertInfo->Subject.pbData,
                           cert->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size))
    return std::string();
  std::unique_ptr<void, LocalFreer> owner(name);
  std::string found;
  for (DWORD i = 0; i < name->cRDN; ++i) {
    for (DWORD j = 0; j < name->rgRDN[i].cRDNAttr; ++j) {
      const CERT_RDN_ATTR& attr = name->rgRDN[i].rgRDNAttr[j];
      if (!attr.pszObjId || std::strcmp(attr.pszObjId, szOID_COMMON_NAME) != 0) continue;
      ++*count;
      // Wine counts the terminating zero in cbData: the name ends at the first zero.
      const auto* text = reinterpret_cast<const wchar_t*>(attr.Value.pbData);
      found = Utf8(text, wcsnlen(text, attr.Value.cbData / sizeof(wchar_t)));
    }
  }
  return found;
}

bool StrongDigestOid(const char* oid) {
  return oid && (std::strcmp(oid, szOID_NIST_sha256) == 0 || std::strcmp(oid, szOID_NIST_sha384) == 0 ||
                 std::strcmp(oid, szOID_NIST_sha512) == 0);
}

// Certificate signature algorithms at or above the floor: RSA or ECDSA with SHA-256+.
bool StrongSignatureOid(const char* oid) {
  static const char* const kStrong[] = {
      szOID_RSA_SHA256RSA, szOID_RSA_SHA384RSA, szOID_RSA_SHA512RSA,
      szOID_ECDSA_SHA256,  szOID_ECDSA_SHA384,  szOID_ECDSA_SHA512,
  };
  for (const char* strong : kStrong)
    if (oid && std::strcmp(oid, strong) == 0) return true;
  return false;
}

std::string KeyWeakness(PCCERT_CONTEXT cert) {
  const CERT_PUBLIC_KEY_INFO& key = cert->pCertInfo->SubjectPublicKeyInfo;
  const DWORD bits = CertGetPublicKeyLength(kEncoding, const_cast<CERT_PUBLIC_KEY_INFO*>(&key));
  const char* oid = key.Algorithm.pszObjId ? key.Algorithm.pszObjId : "";
  if (std::strcmp(oid, szOID_RSA_RSA) == 0)
    return bits >= kMinRsaBits ? std::string() : "RSA key of " + std::to_string(bits) + " bits";
  if (std::strcmp(oid, szOID_ECC_PUBLIC_KEY) == 0)
    return bits >= kMinEcBits ? std::string() : "EC key of " + std::to_string(bits) + " bits";
  return std::string("key of algorithm ") + oid;
}

// The chain from the signer to an anchor, built only from the message's certificates and
// the anchors. Wine's engine ignores hExclusiveRoot, so the anchors go in as an additional
// store, the chain's top must be one of them, and the one error forgiven is that the top is
// not a root of the system's store.
Verdict CheckChain(PCCERT_CONTEXT signer, HCERTSTORE anchors, HCERTSTORE messageStore) {
  Store extra(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (!extra || !CertAddStoreToCollection(extra.get(), anchors, 0, 0) ||
      !CertAddStoreToCollection(extra.get(), messageStore, 0, 0))
    return Reject(SignatureStatus::IoError, "no certificate collection: " + SystemError());
  CERT_CHAIN_ENGINE_CONFIG config = {};
  // Wine takes only the Windows 7 form of this structure (up to hExclusiveTrustedPeople),
  // not the Windows 8 one with dwExclusiveFlags.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof(HCERTSTORE);
  config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
  HCERTCHAINENGINE rawEngine = nullptr;
  if (!CertCreateCertificateChainEngine(&config, &rawEngine))
    return Reject(SignatureStatus::IoError, "no chain engine: " + SystemError());
  Engine engine(rawEngine);
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  if (!CertGetCertificateChain(rawEngine, signer, nullptr, extra.get(), &para,
                               CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE, nullptr,
                               &rawChain))
    return Reject(SignatureStatus::UnknownCA, "no chain: " + SystemError());
  Chain chain(rawChain);
  if (chain->cChain < 1 || chain->rgpChain[0]->cElement < 1)
    return Reject(SignatureStatus::UnknownCA, "empty chain");
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
  Cert anchor(CertFindCertificateInStore(anchors, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr));
  const DWORD errors = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT) &
                       ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (errors & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID))
    return Reject(SignatureStatus::Expired, "a certificate of the chain is outside its validity period");
  if (!anchor || (errors & CERT_TRUST_IS_PARTIAL_CHAIN))
    return Reject(SignatureStatus::UnknownCA, "signer not issued by a trusted anchor");
  if (errors) return Reject(SignatureStatus::UnknownCA, "chain not trusted (status " + std::to_string(errors) + ")");
  for (DWORD i = 0; i < simple->cElement; ++i) {
    PCCERT_CONTEXT cert = simple->rgpElement[i]->pCertContext;
    std::string weak = KeyWeakness(cert);
    if (!weak.empty()) return Reject(SignatureStatus::WeakSignature, weak + " in the chain");
    // An anchor's own signature over itself proves nothing and is not judged.
    if (i + 1 < simple->cElement && !StrongSignatureOid(cert->pCertInfo->SignatureAlgorithm.pszObjId))
      return Reject(SignatureStatus::WeakSignature,
                    std::string("certificate signed with ") + cert->pCertInfo->SignatureAlgorithm.pszObjId);
  }
  return {SignatureStatus::Ok, {}};
}

// Code signing in the extended usage and digital signature in the key usage, both present:
// a missing extension is no usage at all here.
Verdict CheckUsage(PCCERT_CONTEXT signer) {
  DWORD size = 0;
  bool codeSigning = false;
  if (CertGetEnhancedKeyUsage(signer, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size) && size) {
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
    if (CertGetEnhancedKeyUsage(signer, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size))
      for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) codeSigning = true;
  }
  if (!codeSigning) return Reject(SignatureStatus::WrongKeyUsage, "signer lacks the code-signing extended usage");
  BYTE keyUsage[2] = {};
  if (!CertGetIntendedKeyUsage(kEncoding, signer->pCertInfo, keyUsage, sizeof keyUsage) ||
      !(keyUsage[0] & CERT_DIGITAL_SIGNATURE_KEY_USAGE))
    return Reject(SignatureStatus::WrongKeyUsage, "signer lacks the digital-signature key usage");
  return {SignatureStatus::Ok, {}};
}

// --- security-critical: the signature check proper ---
Verdict VerifySignature(const SealedProgram& content, const std::vector<unsigned char>& der,
                        const std::string& publisher, const TrustAnchors& anchors) {
  Msg msg(CryptMsgOpenToDecode(kEncoding, CMSG_DETACHED_FLAG, 0, 0, nullptr, nullptr));
  if (!msg) return Reject(SignatureStatus::IoError, "no message decoder: " + SystemError());
  // Wine fails right here on a message with two signers: that is the "exactly one" rule.
  if (!CryptMsgUpdate(msg.get(), der.data(), static_cast<DWORD>(der.size()), TRUE))
    return Reject(SignatureStatus::BadSignature, "signature is not a CMS SignedData object with one signer (" +
                                                     SystemError() + ")");
  std::vector<BYTE> value;
  if (!GetParam(msg.get(), CMSG_TYPE_PARAM, &value) || value.size() != sizeof(DWORD) ||
      *reinterpret_cast<DWORD*>(value.data()) != CMSG_SIGNED)
    return Reject(SignatureStatus::BadSignature, "signature is not SignedData");
  if (!GetParam(msg.get(), CMSG_INNER_CONTENT_TYPE_PARAM, &value) ||
      std::strncmp(reinterpret_cast<const char*>(value.data()), szOID_RSA_data, value.size()) != 0)
    return Reject(SignatureStatus::BadSignature, "signature is not over plain data");
  DWORD attached = 0;
  if (CryptMsgGetParam(msg.get(), CMSG_CONTENT_PARAM, 0, nullptr, &attached) && attached > 0)
    return Reject(SignatureStatus::BadSignature, "signature carries its content instead of being detached");
  if (!GetParam(msg.get(), CMSG_SIGNER_COUNT_PARAM, &value) || value.size() != sizeof(DWORD) ||
      *reinterpret_cast<DWORD*>(value.data()) != 1)
    return Reject(SignatureStatus::BadSignature, "signature must carry exactly one signer");

  std::vector<BYTE> signerInfo;
  if (!GetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, &signerInfo))
    return Reject(SignatureStatus::BadSignature, "no signer information");
  const char* digest = reinterpret_cast<CMSG_SIGNER_INFO*>(signerInfo.data())->HashAlgorithm.pszObjId;
  if (!StrongDigestOid(digest))
    return Reject(SignatureStatus::WeakSignature, std::string("signer digest ") + (digest ? digest : "?"));

  Store messageStore(CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, msg.get()));
  std::vector<BYTE> certInfo;
  if (!messageStore || !GetParam(msg.get(), CMSG_SIGNER_CERT_INFO_PARAM, &certInfo))
    return Reject(SignatureStatus::BadSignature, "signer certificate not embedded");
  Cert signer(CertGetSubjectCertificateFromStore(messageStore.get(), kEncoding,
                                                 reinterpret_cast<CERT_INFO*>(certInfo.data())));
  if (!signer) return Reject(SignatureStatus::BadSignature, "signer certificate not embedded");

  Store anchorStore(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!anchorStore) return Reject(SignatureStatus::IoError, "no memory for the anchors");
  std::string source;
  if (LoadAnchors(anchorStore.get(), anchors, &source) == 0)
    return Reject(SignatureStatus::UnknownCA, "nothing trusted: " + source);
  Verdict chain = CheckChain(signer.get(), anchorStore.get(), messageStore.get());
  if (chain.status != SignatureStatus::Ok) return chain;
  Verdict usage = CheckUsage(signer.get());
  if (usage.status != SignatureStatus::Ok) return usage;
  int names = 0;
  std::string name = CommonNames(signer.get(), &names);
  if (names != 1 || name != publisher)
    return Reject(SignatureStatus::WrongPublisher,
                  names == 1 ? "signer is \"" + name + "\", expected \"" + publisher + "\""
                             : "signer has " + std::to_string(names) + " common names");

  // The content from the held image, then the signature over its digest. Wine takes a
  // decoded message's detached content only as one final update (it fails the second of
  // several), so the content goes in whole; the signed-file limit bounds what that holds.
  if (content.Size() > kMaxSignedFileBytes)
    return Reject(SignatureStatus::IoError, "content of " + std::to_string(content.Size()) +
                                                " bytes, more than a signed file may have");
  std::vector<unsigned char> whole(std::max<size_t>(content.Size(), 1));
  std::string error;
  if (content.Size() && !content.ReadAt(whole.data(), content.Size(), 0, &error))
    return Reject(SignatureStatus::IoError, error);
  if (!CryptMsgUpdate(msg.get(), whole.data(), static_cast<DWORD>(content.Size()), TRUE))
    return Reject(SignatureStatus::BadSignature, "content not taken: " + SystemError());
  if (!CryptMsgControl(msg.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, signer->pCertInfo))
    return Reject(SignatureStatus::BadSignature, "signature does not match the content (" + SystemError() + ")");
  return {SignatureStatus::Ok, "signed by \"" + name + "\" (" + source + ")"};
}

// The trailer, the seal and the order of the steps are shared (signature_trailer); only the
// check of the signature itself is this platform's.
SignatureCheck CheckImage(SignatureCheck check, const std::string& publisher, const TrustAnchors& anchors) {
  return CheckSealedImage(std::move(check), [&](const SealedProgram& content, const std::vector<unsigned char>& der) {
    Verdict verdict = VerifySignature(content, der, publisher, anchors);
    return verdict;
  });
}

}  // namespace

SignatureCheck VerifyCodeSignature(const std::string& path, const std::string& publisher,
                                   const TrustAnchors& anchors) {
  SignatureCheck check;
  auto fail = [&check](const std::string& detail) {
    check.status = SignatureStatus::IoError;
    check.detail = std::string(SignatureStatusText(check.status)) + ": " + detail;
    check.program.Close();
    return std::move(check);
  };
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(path + ": cannot open (" + SystemError() + ")");
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return fail(path + ": not a regular file");
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0x8000 /* _O_BINARY */);
  if (fd < 0) {
    CloseHandle(file);
    return fail(path + ": no descriptor");
  }
  std::string error;
  const bool copied = check.program.CopyFrom(fd, kMaxSignedFileBytes, &error);
  _close(fd);
  if (!copied) return fail(path + ": " + error);
  return CheckImage(std::move(check), publisher, anchors);
}

SignatureCheck VerifyProgramImage(SealedProgram image, const std::string& publisher, const TrustAnchors& anchors) {
  SignatureCheck check;
  check.program = std::move(image);
  return CheckImage(std::move(check), publisher, anchors);
}
