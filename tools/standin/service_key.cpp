#include "service_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "seal_alphabet.h"

namespace {

constexpr int kKeyBits = 1024;
constexpr unsigned long kPublicExponent = 65537;

struct PkeyCtxFree { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
struct BnFree { void operator()(BIGNUM* b) const { BN_free(b); } };
struct FileClose { void operator()(FILE* f) const { fclose(f); } };
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

}  // namespace

struct ServiceKey::Impl {
  EVP_PKEY* key = nullptr;
  // Prepared decryptions, one per request in flight at most: preparing one costs about as
  // much as the decryption, and a login with many acknowledgements makes one per request.
  std::mutex mutex;
  std::vector<PkeyCtxPtr> idle;
  ~Impl() {
    idle.clear();
    EVP_PKEY_free(key);
  }
  PkeyCtxPtr Take() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!idle.empty()) {
        PkeyCtxPtr ctx = std::move(idle.back());
        idle.pop_back();
        return ctx;
      }
    }
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) <= 0)
      return nullptr;
    return ctx;
  }
  void Give(PkeyCtxPtr ctx) {
    std::lock_guard<std::mutex> lock(mutex);
    idle.push_back(std::move(ctx));
  }
};

ServiceKey::ServiceKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServiceKey::~ServiceKey() = default;

// Takes ownership of impl: when a check fails, the key is freed on return and the caller gets only
// the message.
std::unique_ptr<ServiceKey> ServiceKey::Checked(std::unique_ptr<Impl> impl, std::string* error) {
  if (EVP_PKEY_get_base_id(impl->key) != EVP_PKEY_RSA) {
    *error = "the key is not an RSA key";
    return nullptr;
  }
  if (EVP_PKEY_get_bits(impl->key) != kKeyBits) {
    *error = "the key modulus is not 1024 bits";
    return nullptr;
  }
  // With a null pointer passed in, OpenSSL allocates the BIGNUM and the caller must free it, hence
  // the BnPtr that takes it over.
  BIGNUM* e = nullptr;
  if (!EVP_PKEY_get_bn_param(impl->key, OSSL_PKEY_PARAM_RSA_E, &e)) {
    *error = "the key has no public exponent";
    return nullptr;
  }
  BnPtr exponent(e);
  if (!BN_is_word(exponent.get(), kPublicExponent)) {
    *error = "the key's public exponent is not 65537";
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<ServiceKey>(new ServiceKey(std::move(impl)));
}

std::unique_ptr<ServiceKey> ServiceKey::Generate(std::string* error) {
  auto impl = std::make_unique<Impl>();
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  BnPtr e(BN_new());
  if (!ctx || !e || !BN_set_word(e.get(), kPublicExponent) || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kKeyBits) <= 0 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) <= 0 ||
      EVP_PKEY_keygen(ctx.get(), &impl->key) <= 0) {
    *error = "RSA key generation failed";
    return nullptr;
  }
  return Checked(std::move(impl), error);
}

std::unique_ptr<ServiceKey> ServiceKey::LoadPem(const std::string& path, std::string* error) {
  std::unique_ptr<FILE, FileClose> f(fopen(path.c_str(), "rb"));
  if (!f) {
    *error = "cannot open the key file " + path;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->key = PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr);
  if (!impl->key) {
    *error = "the key file " + path + " holds no PEM private key";
    return nullptr;
  }
  return Checked(std::move(impl), error);
}

std::string ServiceKey::ModulusHex() const {
  BIGNUM* n = nullptr;
  if (!EVP_PKEY_get_bn_param(impl_->key, OSSL_PKEY_PARAM_RSA_N, &n)) return "";
  BnPtr modulus(n);
  unsigned char bytes[kRsaBlockBytes];
  // The padded form keeps leading zero bytes, so the result has a fixed length of two digits per
  // byte; an error returns an empty string.
  if (BN_bn2binpad(modulus.get(), bytes, sizeof bytes) != int(sizeof bytes)) return "";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

bool ServiceKey::UnsealPiece(const std::string& piece, std::string* plain) const {
  plain->clear();
  std::string block;
  if (piece.size() != kSealedPieceChars || !DecodeSealAlphabet(piece, &block) ||
      block.size() != kRsaBlockBytes)
    return false;
  PkeyCtxPtr ctx = impl_->Take();
  if (!ctx) return false;
  unsigned char out[kRsaBlockBytes];
  size_t outLen = sizeof out;
  const bool ok = EVP_PKEY_decrypt(ctx.get(), out, &outLen, reinterpret_cast<const unsigned char*>(block.data()),
                                   block.size()) > 0;
  impl_->Give(std::move(ctx));
  if (!ok) return false;
  plain->assign(reinterpret_cast<char*>(out), outLen);
  return true;
}

// All or nothing: one bad piece discards the text gathered so far. An empty list succeeds with
// empty text, which lets requests without sealed values through.
bool ServiceKey::UnsealPieces(const std::vector<std::string>& pieces, std::string* plain) const {
  plain->clear();
  for (const std::string& piece : pieces) {
    std::string part;
    if (!UnsealPiece(piece, &part)) {
      plain->clear();
      return false;
    }
    *plain += part;
  }
  return true;
}

bool ServiceKey::UnsealFormValue(const std::string& sealed, std::string* plain) const {
  plain->clear();
  // Chunks are separated by CR LF inside a slice and by nothing between slices; every chunk
  // has the same length, so dropping the separators leaves a plain sequence of pieces.
  std::string joined;
  for (size_t i = 0; i < sealed.size(); ++i) {
    if (sealed[i] == '\r' && i + 1 < sealed.size() && sealed[i + 1] == '\n') {
      ++i;
      continue;
    }
    joined.push_back(sealed[i]);
  }
  if (joined.empty() || joined.size() % kSealedPieceChars != 0) return false;
  std::vector<std::string> pieces;
  for (size_t i = 0; i < joined.size(); i += kSealedPieceChars)
    pieces.push_back(joined.substr(i, kSealedPieceChars));
  std::string text;
  // The closing zero byte is required, so a value whose last piece is lost is normally refused
  // rather than returned short.
  if (!UnsealPieces(pieces, &text) || text.empty() || text.back() != '\0') return false;
  text.pop_back();
  *plain = text;
  return true;
}
