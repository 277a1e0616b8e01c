// RsaTestKey::OpenSealed, shared by the Linux (OpenSSL) and Windows (libgcrypt) forms of
// the key: only the chunk decoding, over the form's own DecryptOaepSha1.
#include <cstdint>
#include <string>

#include "testkit/rsa_test_key.h"

bool RsaTestKey::OpenSealed(const std::string& sealed, std::string* plain) const {
  static const std::string kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@$";
  constexpr size_t kChunkChars = 172;
  plain->clear();
  std::string chunks;
  for (char c : sealed)
    if (c != '\r' && c != '\n') chunks += c;
  if (chunks.empty() || chunks.size() % kChunkChars != 0) return false;
  for (size_t at = 0; at < chunks.size(); at += kChunkChars) {
    std::string cipher;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = at; i < at + kChunkChars && chunks[i] != '='; ++i) {
      size_t v = kSymbols.find(chunks[i]);
      if (v == std::string::npos) return false;
      acc = acc << 6 | static_cast<uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        cipher += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
    std::string text;
    if (!DecryptOaepSha1(cipher, &text)) return false;
    *plain += text;
  }
  return true;
}
