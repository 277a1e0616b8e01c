// What an Authenticode PKCS #7 SignedData says before any cryptography: how many signers it
// has and the image digest it signs (its SpcIndirectDataContent). Read from the DER here,
// because Wine's CryptoAPI fails on a message with two signers instead of counting them,
// and because the check must not depend on the system decoding the indirect data for it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AuthenticodeContent {
  size_t signerCount = 0;
  // The SpcIndirectDataContent's contents octets (without its tag and length): the bytes
  // the signer's message-digest attribute is the digest of.
  std::vector<unsigned char> indirectBody;
  std::string dataType;   // dotted OID of the indirect data: a PE image's is 1.3.6.1.4.1.311.2.1.15
  std::string digestOid;  // dotted OID of the image digest's algorithm
  std::vector<unsigned char> digest;
};

constexpr char kSpcIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kSpcPeImageDataOid[] = "1.3.6.1.4.1.311.2.1.15";
constexpr char kSpcNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";

// Strict reading of der (one ContentInfo of type SignedData, nothing after it); false with
// *detail for anything else.
bool ReadAuthenticodeContent(const unsigned char* der, size_t size, AuthenticodeContent* content, std::string* detail);

// The dotted text of an OID's contents octets ("" when malformed).
std::string DottedOid(const unsigned char* body, size_t size);
