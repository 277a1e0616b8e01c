// Sealing as the launcher's client does it, for tests of the stand-in: RSA-OAEP with SHA-1
// and MGF1-SHA-1 under the stand-in's public modulus, 86-byte chunks, at most three, each
// written in the base64 alphabet ending in "@" and "$"; form values with their zero byte,
// in 258-byte slices whose chunks are joined by CR LF.
#pragma once

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

namespace client_seal {

constexpr size_t kChunk = 86;
constexpr size_t kMaxChunks = 3;

inline std::string Base64AtDollar(const std::string& bytes) {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@$";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = (unsigned char)bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= (unsigned char)bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) n |= (unsigned char)bytes[i + 2];
    out.push_back(kSymbols[(n >> 18) & 63]);
    out.push_back(kSymbols[(n >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kSymbols[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kSymbols[n & 63] : '=');
  }
  return out;
}

class PublicKey {
 public:
  explicit PublicKey(const std::string& modulusHex) {
    BIGNUM* n = nullptr;
    BIGNUM* e = BN_new();
    BN_set_word(e, 65537);
    BN_hex2bn(&n, modulusHex.c_str());
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    if (ctx && EVP_PKEY_fromdata_init(ctx) > 0) EVP_PKEY_fromdata(ctx, &key_, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
  }
  ~PublicKey() { EVP_PKEY_free(key_); }
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;
  bool Ok() const { return key_ != nullptr; }

  // One chunk of at most 86 bytes as a 172-character piece; empty on failure.
  std::string SealChunk(const std::string& chunk) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr);
    std::string out;
    unsigned char block[128];
    size_t len = sizeof block;
    if (ctx && EVP_PKEY_encrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha1()) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha1()) > 0 &&
        EVP_PKEY_encrypt(ctx, block, &len, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()) > 0)
      out = Base64AtDollar(std::string(reinterpret_cast<char*>(block), len));
    EVP_PKEY_CTX_free(ctx);
    return out;
  }

  // The pieces p1..p3 of a text; bytes beyond 258 are dropped.
  std::vector<std::string> SealText(const std::string& text) const {
    std::vector<std::string> pieces;
    for (size_t i = 0; i < text.size() && pieces.size() < kMaxChunks; i += kChunk)
      pieces.push_back(SealChunk(text.substr(i, kChunk)));
    return pieces;
  }

  // "name=" and the sealed value, as the access form carries it. withZero=false leaves the
  // terminating zero byte out, which a correct client never does.
  std::string SealFormValue(const std::string& name, const std::string& value, bool withZero = true) const {
    std::string plain = value;
    if (withZero) plain.push_back('\0');
    std::string out = name + "=";
    for (size_t i = 0; i < plain.size(); i += kChunk * kMaxChunks) {
      std::vector<std::string> pieces = SealText(plain.substr(i, kChunk * kMaxChunks));
      for (size_t k = 0; k < pieces.size(); ++k) out += (k ? "\r\n" : "") + pieces[k];
    }
    return out;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

}  // namespace client_seal
