// Code signature of a downloaded program on Windows: Authenticode, the PKCS #7 SignedData in
// the PE image's certificate table, checked under the project's policy.
//
// The verdict rests on the checks made here: the image digest computed in blocks over the
// held file and compared with the signed one, the signer's message digest and signature
// (CryptMsg*), the chain to a trusted anchor, the usages, the publisher's name and the
// floor (signer_policy). WinVerifyTrust is asked last, for the system's own policy on real
// Windows; under Wine it checks only the digest and trusts any root, expired certificates
// and wrong usages, so nothing here may rest on it alone.
#include "platform/code_signature.h"

#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>
#include <io.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crypto.h"
#include "platform/signature_trailer.h"
#include "platform/win32/anchor_store.h"
#include "platform/win32/authenticode_content.h"
#include "platform/win32/block_digest.h"
#include "platform/win32/pe_layout.h"
#include "platform/win32/signer_policy.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// A signature with its chain is a few kilobytes; the bound keeps a forged table size from
// making the check hold a large part of the file in memory.
constexpr uint64_t kMaxTableBytes = 1 << 20;
// The image digest reads the held file in blocks of this size: memory stays flat whatever
// the installer's size.
constexpr size_t kDigestBlock = 1 << 20;

using Verdict = SignatureVerdict;

Verdict Reject(SignatureStatus status, std::string detail) { return {status, std::move(detail)}; }
std::string SystemError() { return "error " + std::to_string(GetLastError()); }
std::string Hex32(LONG value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
  return text;
}

struct MsgCloser { void operator()(HCRYPTMSG m) const { CryptMsgClose(m); } };
struct StoreCloser { void operator()(HCERTSTORE s) const { CertCloseStore(s, 0); } };
struct CertFreer { void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); } };
using Msg = std::unique_ptr<void, MsgCloser>;
using Store = std::unique_ptr<void, StoreCloser>;
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFreer>;

// Asks for the size, then for the data, at index 0, which for signer parameters means the first
// signer. Structures read this way contain pointers into the same buffer, so *value must outlive
// each use of them. After a false result its content must not be used.
bool GetParam(HCRYPTMSG msg, DWORD type, std::vector<BYTE>* value) {
  DWORD size = 0;
  if (!CryptMsgGetParam(msg, type, 0, nullptr, &size)) return false;
  value->resize(size);
  return CryptMsgGetParam(msg, type, 0, value->data(), &size) != FALSE;
}

HANDLE HeldHandle(const SealedProgram& image) { return reinterpret_cast<HANDLE>(_get_osfhandle(image.Fd())); }

// What the checks of one image share: the held image, its layout, the trust and the name.
struct Context {
  const SealedProgram& image;
  PeSignatureLayout layout;
  const std::string& publisher;
  ChainAnchors anchors;
};

// The Authenticode digest of the held image: every byte but the checksum, the table's
// directory entry and the table, in file order.
std::vector<unsigned char> ImageDigest(const Context& c, const std::string& oid, std::string* error) {
  BlockDigest digest;
  if (!digest.Open(oid)) {
    *error = "no " + DigestName(oid) + " digest";
    return {};
  }
  std::vector<unsigned char> block(kDigestBlock);
  for (const auto& range : AuthenticodeDigestRanges(c.layout)) {
    for (uint64_t at = range.first; at < range.second;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), range.second - at));
      if (!c.image.ReadAt(block.data(), n, static_cast<size_t>(at), error) || !digest.Update(block.data(), n))
        return {};
      at += n;
    }
  }
  return digest.Final();
}

// The message-digest attribute among the signer's authenticated attributes, decoded.
bool SignedMessageDigest(const CRYPT_ATTRIBUTES& attributes, std::vector<unsigned char>* value) {
  int found = 0;
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attr = attributes.rgAttr[i];
    if (!attr.pszObjId || std::strcmp(attr.pszObjId, szOID_PKCS_9_MESSAGE_DIGEST) != 0) continue;
    if (attr.cValue != 1 || ++found > 1) return false;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(kEncoding, X509_OCTET_STRING, attr.rgValue[0].pbData, attr.rgValue[0].cbData, 0, nullptr,
                             nullptr, &size))
      return false;
    std::vector<BYTE> buffer(size);
    if (!CryptDecodeObjectEx(kEncoding, X509_OCTET_STRING, attr.rgValue[0].pbData, attr.rgValue[0].cbData, 0, nullptr,
                             buffer.data(), &size))
      return false;
    const auto* blob = reinterpret_cast<CRYPT_DATA_BLOB*>(buffer.data());
    value->assign(blob->pbData, blob->pbData + blob->cbData);
  }
  return found == 1;
}

void NestedSignatures(const CRYPT_ATTRIBUTES& attributes, std::vector<std::vector<unsigned char>>* nested) {
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attr = attributes.rgAttr[i];
    if (!attr.pszObjId || std::strcmp(attr.pszObjId, kSpcNestedSignatureOid) != 0) continue;
    for (DWORD j = 0; j < attr.cValue; ++j)
      nested->emplace_back(attr.rgValue[j].pbData, attr.rgValue[j].pbData + attr.rgValue[j].cbData);
  }
}

// --- security-critical: one Authenticode signature, checked by the project's rules ---
// Dual signing hides a second signature in the first one's unsigned attributes: those are
// handed back in *nested, to be judged as signatures of their own.
Verdict VerifyOneSignature(const Context& c, const std::vector<unsigned char>& der,
                           std::vector<std::vector<unsigned char>>* nested) {
  AuthenticodeContent content;
  std::string detail;
  if (!ReadAuthenticodeContent(der.data(), der.size(), &content, &detail))
    return Reject(SignatureStatus::BadSignature, detail);
  // Wine fails in CryptMsgUpdate on a message with two signers: counted before it.
  if (content.signerCount != 1)
    return Reject(SignatureStatus::BadSignature,
                  "signature must carry exactly one signer, not " + std::to_string(content.signerCount));
  if (content.dataType != kSpcPeImageDataOid)
    return Reject(SignatureStatus::BadSignature, "signature is not over a PE image (" + content.dataType + ")");

  Msg msg(CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
  if (!msg) return Reject(SignatureStatus::IoError, "no message decoder: " + SystemError());
  if (!CryptMsgUpdate(msg.get(), der.data(), static_cast<DWORD>(der.size()), TRUE))
    return Reject(SignatureStatus::BadSignature, "signature does not decode (" + SystemError() + ")");
  std::vector<BYTE> signerInfoBytes;
  if (!GetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, &signerInfoBytes))
    return Reject(SignatureStatus::BadSignature, "no signer information");
  const auto* signerInfo = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerInfoBytes.data());
  if (nested) NestedSignatures(signerInfo->UnauthAttrs, nested);

  const std::string signerDigest = signerInfo->HashAlgorithm.pszObjId ? signerInfo->HashAlgorithm.pszObjId : "";
  if (!StrongDigest(content.digestOid))
    return Reject(SignatureStatus::WeakSignature, "image digest " + DigestName(content.digestOid));
  if (!StrongDigest(signerDigest)) return Reject(SignatureStatus::WeakSignature, "signer digest " + DigestName(signerDigest));

  Store messageStore(CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, msg.get()));
  std::vector<BYTE> certInfo;
  if (!messageStore || !GetParam(msg.get(), CMSG_SIGNER_CERT_INFO_PARAM, &certInfo))
    return Reject(SignatureStatus::BadSignature, "signer certificate not embedded");
  Cert signer(CertGetSubjectCertificateFromStore(messageStore.get(), kEncoding,
                                                 reinterpret_cast<CERT_INFO*>(certInfo.data())));
  if (!signer) return Reject(SignatureStatus::BadSignature, "signer certificate not embedded");

  std::vector<std::string> chain;
  Verdict verdict = CheckSignerChain(signer.get(), c.anchors, messageStore.get(), &chain);
  if (verdict.status != SignatureStatus::Ok) return verdict;
  const CertificateView view = SignerView(signer.get());
  verdict = CheckUsage(view, "extended usage");
  if (verdict.status != SignatureStatus::Ok) return verdict;
  verdict = CheckPublisher(view, c.publisher);
  if (verdict.status != SignatureStatus::Ok) return verdict;
  const std::string& name = view.commonNames[0];

  // The signer signs its attributes; their message digest ties them to the indirect data,
  // which holds the image digest. Each link is checked here, none left to the system.
  std::vector<unsigned char> signedDigest;
  if (!SignedMessageDigest(signerInfo->AuthAttrs, &signedDigest))
    return Reject(SignatureStatus::BadSignature, "signer has no single message-digest attribute");
  BlockDigest indirect;
  if (!indirect.Open(signerDigest) || !indirect.Update(content.indirectBody.data(), content.indirectBody.size()) ||
      indirect.Final() != signedDigest)
    return Reject(SignatureStatus::BadSignature, "signed attributes do not match the indirect data");
  if (!CryptMsgControl(msg.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, signer->pCertInfo))
    return Reject(SignatureStatus::BadSignature, "signer's signature does not match (" + SystemError() + ")");

  std::string error;
  const std::vector<unsigned char> digest = ImageDigest(c, content.digestOid, &error);
  if (digest.empty()) return Reject(SignatureStatus::IoError, "image digest not computed: " + error);
  if (digest != content.digest)
    return Reject(SignatureStatus::BadSignature, "image digest " + HexText(digest.data(), digest.size()) +
                                                     " differs from the signed " +
                                                     HexText(content.digest.data(), content.digest.size()));
  std::string chainText;
  for (const std::string& subject : chain) chainText += (chainText.empty() ? "" : " < ") + subject;
  return {SignatureStatus::Ok, "signed by \"" + name + "\"; chain: " + chainText + "; " + DigestName(content.digestOid) +
                                   " image digest " + HexText(digest.data(), digest.size())};
}

// The system's own verification of the held file, after the project's checks have passed.
// With configured anchors the system does not know them: only its complaint about the root
// is forgiven then, never one about the digest, the time or the usage.
Verdict SystemVerification(const SealedProgram& image, bool privateAnchors) {
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetFinalPathNameByHandleW(HeldHandle(image), path, MAX_PATH * 2, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= MAX_PATH * 2) return Reject(SignatureStatus::IoError, "held image has no name: " + SystemError());
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path;
  file.hFile = HeldHandle(image);
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (result == ERROR_SUCCESS) return {SignatureStatus::Ok, "the system's verification agrees"};
  if (privateAnchors && (result == CERT_E_UNTRUSTEDROOT || result == CERT_E_CHAINING))
    return {SignatureStatus::Ok, "the system does not know the configured anchor (" + Hex32(result) + ")"};
  SignatureStatus status = SignatureStatus::BadSignature;
  if (result == CERT_E_EXPIRED) status = SignatureStatus::Expired;
  if (result == CERT_E_WRONG_USAGE) status = SignatureStatus::WrongKeyUsage;
  if (result == CERT_E_UNTRUSTEDROOT || result == CERT_E_CHAINING) status = SignatureStatus::UnknownCA;
  if (result == TRUST_E_NOSIGNATURE) status = SignatureStatus::NoTrailer;
  return Reject(status, "the system's trust verification refused the file (" + Hex32(result) + ")");
}

// --- security-critical: the order of the whole check ---
Verdict VerifyAuthenticode(const SealedProgram& image, const std::string& publisher, const TrustAnchors& anchors) {
  PeSignatureLayout layout;
  std::string detail;
  auto read = [&image](void* buffer, size_t size, uint64_t offset) {
    std::string ignored;
    return image.ReadAt(buffer, size, static_cast<size_t>(offset), &ignored);
  };
  switch (ReadPeSignatureLayout(read, image.Size(), &layout, &detail)) {
    case PeLayoutStatus::Ok: break;
    case PeLayoutStatus::Unsigned: return Reject(SignatureStatus::NoTrailer, detail);
    case PeLayoutStatus::NotPe: return Reject(SignatureStatus::BadSignature, detail);
    case PeLayoutStatus::BadTable: return Reject(SignatureStatus::BadSignature, detail);
  }
  if (layout.tableSize > kMaxTableBytes)
    return Reject(SignatureStatus::BadSignature,
                  "certificate table of " + std::to_string(layout.tableSize) + " bytes is larger than any signature");
  std::vector<unsigned char> table(static_cast<size_t>(layout.tableSize)), der;
  std::string error;
  if (!image.ReadAt(table.data(), table.size(), static_cast<size_t>(layout.tableOffset), &error))
    return Reject(SignatureStatus::IoError, error);
  if (!SingleTableSignature(table, &der, &detail)) return Reject(SignatureStatus::BadSignature, detail);

  // The anchors: the configured ones only, or with none configured the system's roots.
  Store anchorStore(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!anchorStore) return Reject(SignatureStatus::IoError, "no memory for the anchors");
  std::string source, pem;
  const AnchorText text = ReadAnchorText(anchors, &pem, &source);
  ChainAnchors chainAnchors;
  Store systemRoots;
  if (text == AnchorText::None) {
    systemRoots.reset(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                    CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"ROOT"));
    if (!systemRoots) return Reject(SignatureStatus::UnknownCA, "the system's trusted roots unreadable: " + SystemError());
    chainAnchors.store = systemRoots.get();
    chainAnchors.systemRoots = true;
    source = "the system's trusted roots";
  } else {
    if (LoadAnchors(anchorStore.get(), anchors, &source) == 0)
      return Reject(SignatureStatus::UnknownCA, "nothing trusted: " + source);
    chainAnchors.store = anchorStore.get();
  }

  Context context{image, layout, publisher, chainAnchors};
  std::vector<std::vector<unsigned char>> nested;
  Verdict verdict = VerifyOneSignature(context, der, &nested);
  // Dual signing: a signature below the floor may carry a strong one, which then counts.
  for (size_t i = 0; verdict.status != SignatureStatus::Ok && i < nested.size(); ++i) {
    Verdict inner = VerifyOneSignature(context, nested[i], nullptr);
    if (inner.status == SignatureStatus::Ok) {
      inner.detail = "nested signature " + inner.detail;
      verdict = inner;
    } else if (verdict.status == SignatureStatus::WeakSignature) {
      verdict = {inner.status, "nested signature: " + inner.detail};
    }
  }
  if (verdict.status != SignatureStatus::Ok) return verdict;
  Verdict system = SystemVerification(image, !chainAnchors.systemRoots);
  if (system.status != SignatureStatus::Ok) return system;
  return {SignatureStatus::Ok, verdict.detail + " (" + source + "); " + system.detail};
}

// --- security-critical: hold first, then verify the held bytes themselves ---
// The whole image runs as signed (Authenticode needs nothing cut off), so it is held as it
// is and every check reads the held file: nothing can change it before CreateProcess.
SignatureCheck CheckImage(SignatureCheck check, const std::string& publisher, const TrustAnchors& anchors) {
  auto finish = [&check](SignatureStatus status, const std::string& detail) {
    return FinishSignatureCheck(std::move(check), status, detail);
  };
  if (!check.program.IsValid() || check.program.IsSealed())
    return finish(SignatureStatus::IoError, "no unsealed program image");
  std::string error;
  if (!check.program.Seal(&error)) return finish(SignatureStatus::IoError, error);
  Verdict verdict = VerifyAuthenticode(check.program, publisher, anchors);
  return finish(verdict.status, verdict.detail);
}

}  // namespace

bool ReadProgramFile(const std::string& path, SealedProgram* program, std::string* error) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open (" + SystemError() + ")";
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *error = "not a regular file";
    return false;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0x8000 /* _O_BINARY */);
  if (fd < 0) {
    CloseHandle(file);
    *error = "no descriptor";
    return false;
  }
  program->SetFileName(path);  // the held copy runs under the file's own name
  const bool copied = program->CopyFrom(fd, kMaxSignedFileBytes, error);
  _close(fd);
  return copied;
}

// For an image the caller already holds: no file is opened, ownership moves in, and the image
// travels on inside the check.
SignatureCheck VerifyProgramImage(SealedProgram image, const std::string& publisher, const TrustAnchors& anchors) {
  SignatureCheck check;
  check.program = std::move(image);
  return CheckImage(std::move(check), publisher, anchors);
}
