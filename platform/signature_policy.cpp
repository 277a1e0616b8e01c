#include "platform/signature_policy.h"

int KeyFloorBits(KeyKind key) {
  switch (key) {
    case KeyKind::Rsa: return kMinRsaBits;
    case KeyKind::Ec: return kMinEcBits;
    case KeyKind::Other: return 0;
  }
  return 0;
}

bool KeyMeetsFloor(const CertificateView& cert) {
  return cert.key != KeyKind::Other && cert.keyBits >= KeyFloorBits(cert.key);
}

SignatureVerdict CheckUsage(const CertificateView& signer, const std::string& extendedUsage) {
  if (!signer.codeSigning)
    return {SignatureStatus::WrongKeyUsage, "signer lacks the code-signing " + extendedUsage};
  if (!signer.digitalSignature) return {SignatureStatus::WrongKeyUsage, "signer lacks the digital-signature key usage"};
  return {SignatureStatus::Ok, {}};
}

SignatureVerdict CheckPublisher(const CertificateView& signer, const std::string& publisher) {
  const size_t names = signer.commonNames.size();
  if (names == 1 && signer.commonNames[0] == publisher) return {SignatureStatus::Ok, {}};
  return {SignatureStatus::WrongPublisher,
          names == 1 ? "signer is \"" + signer.commonNames[0] + "\", expected \"" + publisher + "\""
                     : "signer has " + std::to_string(names) + " common names"};
}
