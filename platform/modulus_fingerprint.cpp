// The service key's fingerprint for the settings check, over the crypto facade: the same on
// every platform.
#include <cstdint>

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

}  // namespace

std::string ModulusFingerprint(const std::string& text, std::string* problem) {
  // Blanks around the digits are tolerated, as the sealing step tolerates them.
  size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t\r\n");
  const std::string modulusHex = begin == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
  if (modulusHex.size() != kModulusDigits) {
    *problem = std::to_string(modulusHex.size()) + " characters, not " + std::to_string(kModulusDigits) +
               " hexadecimal digits";
    return "";
  }
  uint8_t modulus[kRsa1024Bytes];
  for (size_t i = 0; i < kRsa1024Bytes; ++i) {
    int hi = HexDigit(modulusHex[2 * i]), lo = HexDigit(modulusHex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      *problem = "not hexadecimal";
      return "";
    }
    modulus[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  // A 1024-bit modulus has its top bit set; an RSA modulus is odd.
  if (!(modulus[0] & 0x80) || !(modulus[kRsa1024Bytes - 1] & 1)) {
    *problem = "not an odd 1024-bit number";
    return "";
  }
  std::string hex = Sha256Hex(modulus, sizeof modulus), out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (!out.empty()) out += ':';
    out += hex.substr(i, 2);
  }
  return out;
}
