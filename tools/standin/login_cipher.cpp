/*
 * Makes random key texts and enciphers short texts to hexadecimal with AES-128-CBC through
 * OpenSSL. Failures come back as an empty string, and an empty key or vector from RandomText is in
 * turn refused by the length check in EncipherHex.
 */
#include "login_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "text_util.h"

namespace {

struct CipherCtxFree { void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); } };

constexpr size_t kBlock = 16;

}  // namespace

std::string LoginCipher::RandomText() {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[kLoginKeyChars];
  if (RAND_bytes(raw, sizeof raw) != 1) return "";
  std::string text;
  for (unsigned char b : raw) text.push_back(kSymbols[b % 62]);
  return text;
}

std::string LoginCipher::EncipherHex(const std::string& text) const {
  if (text.empty() || key_.size() != kLoginKeyChars || iv_.size() != kLoginKeyChars) return "";
  std::string plain = text;
  // Rounds up to whole blocks: 5 bytes become 16, 16 stay 16, and 17 become 32.
  plain.resize((text.size() + kBlock - 1) / kBlock * kBlock, '\0');
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  std::vector<unsigned char> out(plain.size() + kBlock);
  int len = 0, tail = 0;
  // OpenSSL's own padding is switched off because the text already fills whole blocks; left on, it
  // would add another block to the ciphertext.
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                         reinterpret_cast<const unsigned char*>(key_.data()),
                         reinterpret_cast<const unsigned char*>(iv_.data())) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        int(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1)
    return "";
  return HexOf(std::string(reinterpret_cast<char*>(out.data()), size_t(len + tail)));
}
