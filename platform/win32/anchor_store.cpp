/*
 * Turns the configured trust anchors into certificates and puts them into a store. LoadAnchors
 * takes the text from ReadAnchorText, which picks a single source, and passes it to
 * PemCertificates, whose certificates free themselves once the store has taken them in.
 */
#include "platform/win32/anchor_store.h"

#include "platform/win32/wide_text.h"

#include <fstream>
#include <sstream>

AnchorText ReadAnchorText(const TrustAnchors& anchors, std::string* pem, std::string* source) {
  pem->clear();
  if (!anchors.pemFile.empty()) {
    *source = "file " + anchors.pemFile;
    // The path is UTF-8: opened by its wide form.
    std::ifstream in(WidePath(anchors.pemFile).c_str(), std::ios::binary);
    // A path that cannot be opened does not fall back on the built-in text; pem stays empty.
    if (!in) return AnchorText::Unreadable;
    std::ostringstream text;
    text << in.rdbuf();
    *pem = text.str();
    return AnchorText::Read;
  }
  if (!anchors.pemText.empty()) {
    *source = "built-in";
    *pem = anchors.pemText;
    return AnchorText::Read;
  }
  *source = "none";
  return AnchorText::None;
}

std::vector<PemCertificate> PemCertificates(const std::string& pem) {
  static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
  static const char kEnd[] = "-----END CERTIFICATE-----";
  std::vector<PemCertificate> certificates;
  for (size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at)) {
    size_t end = pem.find(kEnd, at);
    // A block without its end marker ends the search, and the certificates found before it are
    // kept.
    if (end == std::string::npos) break;
    end += sizeof kEnd - 1;
    const std::string block = pem.substr(at, end - at);
    // Moved on before decoding, so that a "continue" below goes to the next block and not round
    // the same one.
    at = end;
    DWORD size = 0;
    // The first call only asks for the decoded size; the second fills the buffer.
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
      continue;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr))
      continue;
    PemCertificate cert(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size));
    if (cert) certificates.push_back(std::move(cert));
  }
  return certificates;
}

int LoadAnchors(HCERTSTORE store, const TrustAnchors& anchors, std::string* source) {
  std::string pem;
  if (ReadAnchorText(anchors, &pem, source) != AnchorText::Read) return 0;
  int added = 0;
  for (const PemCertificate& cert : PemCertificates(pem))
    if (CertAddCertificateContextToStore(store, cert.get(), CERT_STORE_ADD_USE_EXISTING, nullptr)) ++added;
  return added;
}
