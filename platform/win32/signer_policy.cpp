// --- security-critical: who may sign an installer ---
// Wine needs its own ways here, marked where they are taken: these checks must give the
// right verdict under Wine by themselves, as Wine's WinVerifyTrust trusts any root.
#include "platform/win32/signer_policy.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>

#include "platform/win32/wide_text.h"

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

SignatureVerdict Reject(SignatureStatus status, std::string detail) { return {status, std::move(detail)}; }
std::string SystemError() { return "error " + std::to_string(GetLastError()); }

struct StoreCloser { void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); } };
struct CertFreer { void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); } };
struct ChainFreer { void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); } };
struct EngineFreer { void operator()(HCERTCHAINENGINE e) const { CertFreeCertificateChainEngine(e); } };
struct LocalFreer { void operator()(void* p) const { LocalFree(p); } };
using Store = std::unique_ptr<void, StoreCloser>;
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFreer>;
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;
using Engine = std::unique_ptr<void, EngineFreer>;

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

CertificateView KeyView(PCCERT_CONTEXT cert) {
  const CERT_PUBLIC_KEY_INFO& key = cert->pCertInfo->SubjectPublicKeyInfo;
  const char* oid = key.Algorithm.pszObjId ? key.Algorithm.pszObjId : "";
  CertificateView view;
  view.keyBits = static_cast<int>(CertGetPublicKeyLength(kEncoding, const_cast<CERT_PUBLIC_KEY_INFO*>(&key)));
  if (std::strcmp(oid, szOID_RSA_RSA) == 0) view.key = KeyKind::Rsa;
  if (std::strcmp(oid, szOID_ECC_PUBLIC_KEY) == 0) view.key = KeyKind::Ec;
  return view;
}

std::string KeyWeakness(PCCERT_CONTEXT cert) {
  const CertificateView view = KeyView(cert);
  if (KeyMeetsFloor(view)) return std::string();
  switch (view.key) {
    case KeyKind::Rsa: return "RSA key of " + std::to_string(view.keyBits) + " bits";
    case KeyKind::Ec: return "EC key of " + std::to_string(view.keyBits) + " bits";
    case KeyKind::Other: break;
  }
  const char* oid = cert->pCertInfo->SubjectPublicKeyInfo.Algorithm.pszObjId;
  return std::string("key of algorithm ") + (oid ? oid : "");
}

std::vector<std::string> CommonNames(PCCERT_CONTEXT cert) {
  std::vector<std::string> found;
  CERT_NAME_INFO* name = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, cert->pCertInfo->Subject.pbData,
                           cert->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size))
    return found;
  std::unique_ptr<void, LocalFreer> owner(name);
  for (DWORD i = 0; i < name->cRDN; ++i) {
    for (DWORD j = 0; j < name->rgRDN[i].cRDNAttr; ++j) {
      const CERT_RDN_ATTR& attr = name->rgRDN[i].rgRDNAttr[j];
      if (!attr.pszObjId || std::strcmp(attr.pszObjId, szOID_COMMON_NAME) != 0) continue;
      // Wine counts the terminating zero in cbData: the name ends at the first zero.
      const auto* text = reinterpret_cast<const wchar_t*>(attr.Value.pbData);
      found.push_back(FromWide(std::wstring(text, wcsnlen(text, attr.Value.cbData / sizeof(wchar_t)))));
    }
  }
  return found;
}

// A missing extension is no usage at all here.
bool HasCodeSigningUsage(PCCERT_CONTEXT signer) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(signer, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size) || !size) return false;
  std::vector<BYTE> buffer(size);
  auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
  if (!CertGetEnhancedKeyUsage(signer, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, usage, &size)) return false;
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
    if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) return true;
  return false;
}

bool HasDigitalSignatureUsage(PCCERT_CONTEXT signer) {
  BYTE keyUsage[2] = {};
  return CertGetIntendedKeyUsage(kEncoding, signer->pCertInfo, keyUsage, sizeof keyUsage) &&
         (keyUsage[0] & CERT_DIGITAL_SIGNATURE_KEY_USAGE);
}

}  // namespace

CertificateView SignerView(PCCERT_CONTEXT signer) {
  CertificateView view = KeyView(signer);
  view.commonNames = CommonNames(signer);
  view.codeSigning = HasCodeSigningUsage(signer);
  view.digitalSignature = HasDigitalSignatureUsage(signer);
  return view;
}

std::string SubjectText(PCCERT_CONTEXT cert) {
  wchar_t text[512];
  DWORD n = CertNameToStrW(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG,
                           text, sizeof text / sizeof text[0]);
  return n > 1 ? FromWide(std::wstring(text, wcsnlen(text, n))) : std::string("?");
}

// The chain from the signer to an anchor, built only from the message's certificates and
// the anchors (or the system's roots). Wine's engine ignores hExclusiveRoot, so the anchors
// go in as an additional store, the chain's top must be one of them, and the one error
// forgiven is that the top is not a root of the system's store.
SignatureVerdict CheckSignerChain(PCCERT_CONTEXT signer, const ChainAnchors& anchors, HCERTSTORE messageStore,
                                  std::vector<std::string>* subjects) {
  Store extra(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (!extra || !CertAddStoreToCollection(extra.get(), anchors.store, 0, 0) ||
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
  Cert anchor(CertFindCertificateInStore(anchors.store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, top, nullptr));
  DWORD errors = chain->TrustStatus.dwErrorStatus &
                 ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  // A configured anchor is not a root of the system's store; a system root must be one.
  if (!anchors.systemRoots) errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
  if (errors & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID))
    return Reject(SignatureStatus::Expired, "a certificate of the chain is outside its validity period");
  if (!anchor || (errors & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT)))
    return Reject(SignatureStatus::UnknownCA, anchors.systemRoots ? "signer not issued by a root the system trusts"
                                                                  : "signer not issued by a trusted anchor");
  if (errors) return Reject(SignatureStatus::UnknownCA, "chain not trusted (status " + std::to_string(errors) + ")");
  subjects->clear();
  for (DWORD i = 0; i < simple->cElement; ++i) {
    PCCERT_CONTEXT cert = simple->rgpElement[i]->pCertContext;
    std::string weak = KeyWeakness(cert);
    if (!weak.empty()) return Reject(SignatureStatus::WeakSignature, weak + " in the chain");
    // An anchor's own signature over itself proves nothing and is not judged.
    if (i + 1 < simple->cElement && !StrongSignatureOid(cert->pCertInfo->SignatureAlgorithm.pszObjId))
      return Reject(SignatureStatus::WeakSignature,
                    std::string("certificate signed with ") + cert->pCertInfo->SignatureAlgorithm.pszObjId);
    subjects->push_back(SubjectText(cert));
  }
  return {SignatureStatus::Ok, {}};
}
