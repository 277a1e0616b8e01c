// What crypto.h gives the same way on every platform, over each platform's primitives
// (crypto.cpp, win32/crypto.cpp): the MD5 texts and the AES input checks.
#include <cstdint>

#include "platform/crypto.h"

std::string Md5::FinalHex() {
  uint8_t raw[kMd5Bytes];
  if (!Final(raw)) return std::string();
  return HexText(raw, sizeof raw);
}

std::string Md5Hex(const void* data, size_t len) {
  Md5 md5;
  md5.Update(data, len);  // a failed step makes FinalHex fail
  return md5.FinalHex();
}

namespace {

bool AesCbcNoPad(bool encrypt, const void* key16, const void* iv16, const std::string& data, std::string* out) {
  if (!out) return false;
  out->clear();
  if (!key16 || !iv16 || data.size() % kAesBlockBytes != 0) return false;
  if (data.empty()) return true;
  return Aes128CbcBlocks(encrypt, key16, iv16, data, out);
}

}  // namespace

bool Aes128CbcDecryptNoPad(const void* key16, const void* iv16, const std::string& data, std::string* out) {
  return AesCbcNoPad(false, key16, iv16, data, out);
}

bool Aes128CbcEncryptNoPad(const void* key16, const void* iv16, const std::string& data, std::string* out) {
  return AesCbcNoPad(true, key16, iv16, data, out);
}
