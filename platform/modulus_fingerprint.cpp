// The service key's fingerprint for the settings check, over the crypto facade: the same on
// every platform.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/crypto.h"
#include "platform/trust_anchor_list.h"

namespace {

constexpr size_t kModulusDigits = 2 * kRsa1024Bytes;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The modulus bytes of a usable key text, or false with the reason in *problem.
bool ReadModulus(const std::string& text, uint8_t (&modulus)[kRsa1024Bytes], std::string* problem);

}  // namespace

std::string ModulusFingerprint(const std::string& text, std::string* problem) {
  uint8_t modulus[kRsa1024Bytes];
  if (!ReadModulus(text, modulus, problem)) return "";
  std::string hex = Sha256Hex(modulus, sizeof modulus), out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!out.empty()) out += ':';
    out += hex.substr(i, 2);
  }
  return out;
}

std::string PublicKeyInfoFingerprint(const std::string& text, std::string* problem) {
  uint8_t modulus[kRsa1024Bytes];
  if (!ReadModulus(text, modulus, problem)) return "";
  // The DER SubjectPublicKeyInfo of rsaEncryption with this modulus and the exponent 65537:
  // its layout is fixed, as the modulus always has its top bit set (hence the 0 byte ahead).
  static const uint8_t kHead[] = {0x30, 0x81, 0x9f, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                  0x01, 0x01, 0x01, 0x05, 0x00, 0x03, 0x81, 0x8d, 0x00, 0x30, 0x81, 0x89, 0x02,
                                  0x81, 0x81, 0x00};
  static const uint8_t kExponent[] = {0x02, 0x03, 0x01, 0x00, 0x01};
  uint8_t der[sizeof kHead + kRsa1024Bytes + sizeof kExponent];
  std::copy(std::begin(kHead), std::end(kHead), der);
  std::copy(std::begin(modulus), std::end(modulus), der + sizeof kHead);
  std::copy(std::begin(kExponent), std::end(kExponent), der + sizeof kHead + kRsa1024Bytes);
  return Sha256Hex(der, sizeof der);
}

namespace {

bool ReadModulus(const std::string& text, uint8_t (&modulus)[kRsa1024Bytes], std::string* problem) {
  // Blanks around the digits are tolerated, as the sealing step tolerates them.
  size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t\r\n");
  const std::string modulusHex = begin == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
  if (modulusHex.size() != kModulusDigits) {
    *problem = std::to_string(modulusHex.size()) + " characters, not " + std::to_string(kModulusDigits) +
               " hexadecimal digits";
    return false;
  }
  for (size_t i = 0; i < kRsa1024Bytes; ++i) {
    int hi = HexDigit(modulusHex[2 * i]), lo = HexDigit(modulusHex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      *problem = "not hexadecimal";
      return false;
    }
    modulus[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  // A 1024-bit modulus has its top bit set; an RSA modulus is odd.
  if (!(modulus[0] & 0x80) || !(modulus[kRsa1024Bytes - 1] & 1)) {
    *problem = "not an odd 1024-bit number";
    return false;
  }
  return true;
}

}  // namespace
