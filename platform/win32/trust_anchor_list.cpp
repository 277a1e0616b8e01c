// The settings check's list of the installer's trust anchors on Windows: the certificates
// the signature check would load (anchor_store), each subject written as the Linux form
// writes it (OpenSSL's one-line form: "C = DE, O = Pellanor, CN = Pellanor CA").
#include "platform/trust_anchor_list.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <cwchar>
#include <memory>

#include "platform/win32/anchor_store.h"

namespace {

struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};

// The short names OpenSSL prints; any other attribute by its dotted number.
std::string AttributeName(const char* oid) {
  static const struct {
    const char* oid;
    const char* name;
  } kNames[] = {
      {szOID_COMMON_NAME, "CN"},         {szOID_COUNTRY_NAME, "C"},
      {szOID_LOCALITY_NAME, "L"},        {szOID_STATE_OR_PROVINCE_NAME, "ST"},
      {szOID_ORGANIZATION_NAME, "O"},    {szOID_ORGANIZATIONAL_UNIT_NAME, "OU"},
      {szOID_STREET_ADDRESS, "street"},  {szOID_DEVICE_SERIAL_NUMBER, "serialNumber"},
      {szOID_TITLE, "title"},            {szOID_SUR_NAME, "SN"},
      {szOID_GIVEN_NAME, "GN"},          {szOID_RSA_emailAddr, "emailAddress"},
      {szOID_DOMAIN_COMPONENT, "DC"},
  };
  for (const auto& known : kNames)
    if (oid && std::strcmp(oid, known.oid) == 0) return known.name;
  return oid ? oid : "?";
}

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string AttributeValue(const CERT_RDN_ATTR& attr) {
  DWORD n = CertRDNValueToStrW(attr.dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&attr.Value), nullptr, 0);
  if (n <= 1) return std::string();
  std::vector<wchar_t> text(n);
  CertRDNValueToStrW(attr.dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&attr.Value), text.data(), n);
  text.back() = L'\0';
  return Utf8(text.data());
}

// Relative names in their order, joined by ", "; the parts of one by " + ".
std::string SubjectLine(PCCERT_CONTEXT cert) {
  CERT_NAME_INFO* name = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, cert->pCertInfo->Subject.pbData,
                           cert->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size))
    return "?";
  std::unique_ptr<void, LocalFreer> owner(name);
  std::string line;
  for (DWORD i = 0; i < name->cRDN; ++i) {
    if (i) line += ", ";
    for (DWORD j = 0; j < name->rgRDN[i].cRDNAttr; ++j) {
      const CERT_RDN_ATTR& attr = name->rgRDN[i].rgRDNAttr[j];
      if (j) line += " + ";
      line += AttributeName(attr.pszObjId) + " = " + AttributeValue(attr);
    }
  }
  return line.empty() ? "(empty subject)" : line;
}

}  // namespace

AnchorList ListTrustAnchors(const TrustAnchors& anchors) {
  AnchorList list;
  std::string pem;
  switch (ReadAnchorText(anchors, &pem, &list.source)) {
    case AnchorText::Unreadable: list.problem = "cannot be read"; return list;
    // As the signature check does: with no anchors configured, the system's roots decide.
    case AnchorText::None: list.source = "none: the system's trusted roots"; return list;
    case AnchorText::Read: break;
  }
  for (const PemCertificate& cert : PemCertificates(pem)) list.subjects.push_back(SubjectLine(cert.get()));
  if (list.subjects.empty()) list.problem = "holds no certificate";
  return list;
}
