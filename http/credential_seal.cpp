#include "http/credential_seal.h"

#include <cstdint>
#include <cstring>

#include "config/service_settings.h"
#include "platform/crypto.h"

// Security-critical: everything in this file handles credentials in clear. The padding and
// the encryption are the library's; no clear text is copied here.

namespace {

constexpr unsigned long kPublicExponent = 65537;
static_assert(kSealChunkBytes == kRsaOaepSha1MaxBytes, "a chunk fills one OAEP block");

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@$";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseModulus(const std::string& hex, uint8_t out[kRsa1024Bytes]) {
  size_t begin = 0, end = hex.size();
  while (begin < end && (hex[begin] == ' ' || hex[begin] == '\t')) ++begin;
  while (end > begin && (hex[end - 1] == ' ' || hex[end - 1] == '\t' || hex[end - 1] == '\r' || hex[end - 1] == '\n')) --end;
  if (end - begin != kSealModulusHexDigits) return false;
  for (size_t i = 0; i < kRsa1024Bytes; ++i) {
    int hi = HexValue(hex[begin + 2 * i]), lo = HexValue(hex[begin + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// RFC 4648 bit layout and "=" fill, with "@" and "$" for the values 62 and 63.
std::string Base64(const uint8_t* p, size_t n) {
  std::string text;
  text.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    text += i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  return text;
}

// One chunk through RSAES-OAEP (SHA-1, MGF1-SHA-1, empty label). The library draws a fresh
// random seed per block: sealing the same text twice gives different blocks, so recorded
// traffic cannot be matched against guesses sealed with the public key.
bool SealChunk(const uint8_t modulus[kRsa1024Bytes], const uint8_t* chunk, size_t len, std::string* out) {
  uint8_t cipher[kRsa1024Bytes];
  if (!RsaOaepSha1Encrypt(modulus, kPublicExponent, chunk, len, cipher)) return false;
  *out = Base64(cipher, sizeof cipher);
  return true;
}

}  // namespace

SealedText SealText(const void* bytes, size_t len) {
  return SealText(bytes, len, LoadServiceSettings().publicKey);
}

SealedText SealAndForget(std::string& text) { return SealAndForget(text, LoadServiceSettings().publicKey); }

SealedText SealAndForget(std::string& text, const std::string& modulusHex) {
  SealedText sealed = SealText(text.data(), text.size(), modulusHex);
  if (!text.empty()) SecureZero(&text[0], text.size());
  text.clear();
  return sealed;
}

SealedText SealText(const void* bytes, size_t len, const std::string& modulusHex) {
  SealedText sealed;
  uint8_t modulus[kRsa1024Bytes];
  if (!ParseModulus(modulusHex, modulus) || (!bytes && len)) return sealed;
  if (len > kSealMaxBytes) len = kSealMaxBytes;
  const auto* text = static_cast<const uint8_t*>(bytes);
  int count = 0;
  for (size_t at = 0; at < len; at += kSealChunkBytes, ++count) {
    size_t n = len - at < kSealChunkBytes ? len - at : kSealChunkBytes;
    if (!SealChunk(modulus, text + at, n, &sealed.chunk[count])) return SealedText();
  }
  sealed.count = count;
  sealed.ok = true;
  return sealed;
}

std::string SealFormValue(const char* name, const char* value, bool* sealed) {
  return SealFormValue(name, value, LoadServiceSettings().publicKey, sealed);
}

std::string SealFormValue(const char* name, const char* value, const std::string& modulusHex, bool* sealed) {
  if (sealed) *sealed = false;
  if (!name || !value) return std::string();
  const std::string head = std::string(name) + "=";
  std::string result = head;
  const size_t total = strlen(value) + 1;  // the terminating zero byte is sealed too
  for (size_t at = 0; at < total; at += kSealMaxBytes) {
    size_t n = total - at < kSealMaxBytes ? total - at : kSealMaxBytes;
    SealedText slice = SealText(value + at, n, modulusHex);
    if (!slice.ok) return head;
    for (int i = 0; i < slice.count; ++i) {
      if (i) result += "\r\n";
      result += slice.chunk[i];
    }
  }
  if (sealed) *sealed = true;
  return result;
}
