/*
 * Generates an RSA key pair with OpenSSL and gives out its modulus and a private-key decryption of
 * single blocks. The key sits in Impl, which keeps OpenSSL types out of the header. When
 * generation fails the key stays null: Ok() is false, the modulus is empty and decryption returns
 * false.
 */
#include "testkit/rsa_test_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <vector>

struct RsaTestKey::Impl {
  EVP_PKEY* key = nullptr;
  ~Impl() { EVP_PKEY_free(key); }
};

RsaTestKey::RsaTestKey(int bits) : impl_(new Impl) {
  impl_->key = EVP_RSA_gen(static_cast<unsigned>(bits));
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
RsaTestKey::~RsaTestKey() = default;

bool RsaTestKey::Ok() const { return impl_->key != nullptr; }

std::string RsaTestKey::ModulusBytes() const {
  // Starting from null makes OpenSSL allocate the number, so it is freed below.
  BIGNUM* n = nullptr;
  if (!impl_->key || EVP_PKEY_get_bn_param(impl_->key, OSSL_PKEY_PARAM_RSA_N, &n) != 1) return std::string();
  std::string bytes(static_cast<size_t>(BN_num_bytes(n)), '\0');
  BN_bn2bin(n, reinterpret_cast<unsigned char*>(&bytes[0]));
  BN_free(n);
  return bytes;
}

std::string RsaTestKey::ModulusHex() const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : ModulusBytes()) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0x0F];
  }
  return hex;
}

bool RsaTestKey::Decrypt(const std::string& cipher, int padding, std::string* plain) const {
  plain->clear();
  if (!impl_->key) return false;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(impl_->key, nullptr);
  if (!ctx) return false;
  bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, padding) == 1;
  if (ok && padding == RSA_PKCS1_OAEP_PADDING)
    ok = EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) == 1 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) == 1;
  const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
  size_t size = 0;
  // With a null output this call only reports the buffer size needed; the second call decrypts and
  // sets size to the text's real length.
  if (ok) ok = EVP_PKEY_decrypt(ctx, nullptr, &size, in, cipher.size()) == 1;
  std::vector<unsigned char> out(size);
  if (ok) ok = EVP_PKEY_decrypt(ctx, out.data(), &size, in, cipher.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (ok) plain->assign(reinterpret_cast<const char*>(out.data()), size);
  return ok;
}

bool RsaTestKey::DecryptOaepSha1(const std::string& cipher, std::string* plain) const {
  return Decrypt(cipher, RSA_PKCS1_OAEP_PADDING, plain);
}
