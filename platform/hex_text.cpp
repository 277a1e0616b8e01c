// Lowercase hexadecimal text of bytes, the same on every platform.
#include <cstdint>

#include "platform/crypto.h"

std::string HexText(const void* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  if (!data) return text;
  const auto* p = static_cast<const uint8_t*>(data);
  text.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    text += kDigits[p[i] >> 4];
    text += kDigits[p[i] & 0x0F];
  }
  return text;
}
