// What a settings check shows of the installer's trust anchors and of the service key,
// without verifying anything: the certificates a PEM source holds and a key's fingerprint.
#pragma once

#include <string>
#include <vector>

#include "platform/code_signature.h"

struct AnchorList {
  std::string source;                 // "file <path>", "built-in" or "none"
  std::vector<std::string> subjects;  // one line per certificate, in file order
  std::string problem;                // empty when at least one certificate was read
};

// Reads the certificates of the anchors' PEM file (else of their PEM text).
AnchorList ListTrustAnchors(const TrustAnchors& anchors);

// SHA-256 of the 128 modulus bytes, as colon-separated hexadecimal pairs; empty, with the
// reason in *problem, when the text is not 256 hexadecimal digits of an odd 1024-bit number.
// One form for every platform (modulus_fingerprint.cpp, over the crypto facade).
std::string ModulusFingerprint(const std::string& modulusHex, std::string* problem);
// SHA-256 of the key's DER SubjectPublicKeyInfo (exponent 65537), 64 small hexadecimal
// digits: what `openssl pkey -pubin -outform DER | sha256sum` prints for the key's PEM.
std::string PublicKeyInfoFingerprint(const std::string& modulusHex, std::string* problem);
