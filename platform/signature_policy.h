// --- security-critical: who may sign an installer, the half both platforms share ---
// What the signer's certificate must be (a key at the floor, the code-signing usages, the
// publisher's one common name), judged over what each platform reads of its own certificate
// type (X509 on Linux, CERT_CONTEXT on Windows) into a CertificateView. The chain itself and
// the wording of each platform's details stay with the platform.
#pragma once

#include <string>
#include <vector>

#include "platform/signature_trailer.h"

enum class KeyKind { Rsa, Ec, Other };

// What the policy reads of a certificate.
struct CertificateView {
  std::vector<std::string> commonNames;  // the subject's, in order
  KeyKind key = KeyKind::Other;
  int keyBits = 0;
  bool codeSigning = false;       // code signing in the extended key usage (no extension: none)
  bool digitalSignature = false;  // digital signature in the key usage (no extension: none)
};

// MD5 and SHA-1 collisions can be made, and short keys factored or nearly so: a signature
// made with either proves nothing about who made the installer.
constexpr int kMinRsaBits = 2048;
constexpr int kMinEcBits = 256;

// The floor of a kind of key in bits; 0 for a kind not accepted at all.
int KeyFloorBits(KeyKind key);
// RSA or EC, and at least its floor.
bool KeyMeetsFloor(const CertificateView& cert);

// Both usages must be there: a certificate without them is not a code-signing certificate.
// extendedUsage is what the platform's details call that extension.
SignatureVerdict CheckUsage(const CertificateView& signer, const std::string& extendedUsage);

// The signer's subject must have exactly one common name, the publisher's.
SignatureVerdict CheckPublisher(const CertificateView& signer, const std::string& publisher);
