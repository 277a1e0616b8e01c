/*
 * Wraps OpenSSL's EVP interface for hashing, random bytes, OAEP encryption and AES-CBC, turning
 * library failures into a false or empty result. One-shot hashes go through Digest, while Md5
 * keeps a context and a failed flag that blocks later calls once it is set. RsaOaepSha1Encrypt
 * shares one prepared key and context across the process, guarded by a mutex and rebuilt when the
 * modulus or exponent differs. OpenSSL objects sit in unique_ptr types, so an early return
 * releases them.
 */
#include "platform/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <climits>
#include <mutex>

namespace {

// These deleters free each object with the library's own function, which is what lets the
// functions below return early at a failed step.
struct BnDeleter { void operator()(BIGNUM* p) const { BN_free(p); } };
struct BnCtxDeleter { void operator()(BN_CTX* p) const { BN_CTX_free(p); } };
struct MdCtxDeleter { void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); } };
struct CipherCtxDeleter { void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); } };
struct PkeyDeleter { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct PkeyCtxDeleter { void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); } };
struct ParamBldDeleter { void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); } };
struct ParamDeleter { void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); } };
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, ParamDeleter>;

// One-shot digest of a buffer into out (size bytes).
bool Digest(const EVP_MD* md, const void* data, size_t len, uint8_t* out, unsigned size) {
  // Null is accepted only with length 0; the empty literal below then stands in for it, giving the
  // digest of no bytes.
  if (!data && len) return false;
  unsigned written = 0;
  if (EVP_Digest(data ? data : "", len, out, &written, md, nullptr) != 1) return false;
  return written == size;
}

// The public key (n, e) as an OpenSSL key object; null when it cannot be built.
PkeyPtr RsaPublicKey(const BIGNUM* n, const BIGNUM* e) {
  ParamBldPtr build(OSSL_PARAM_BLD_new());
  if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e) != 1)
    return nullptr;
  // The builder holds only pointers to n and e until this call copies the numbers, so both must
  // stay alive up to here.
  ParamPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  // fromdata hands over a new key, and the returned pointer becomes its owner.
  return PkeyPtr(key);
}

}  // namespace

struct Md5::State {
  MdCtxPtr ctx;
  bool failed = false;
};

Md5::Md5() : state_(new State) {
  state_->ctx.reset(EVP_MD_CTX_new());
  // The constructor only records a failed set-up; Update and Final report it by returning false.
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx.get(), EVP_md5(), nullptr) != 1) state_->failed = true;
}

Md5::~Md5() = default;

bool Md5::Update(const void* data, size_t len) {
  if (state_->failed) return false;
  // An empty update succeeds without looking at data, so null with length 0 is accepted, though
  // not after an earlier failure.
  if (!len) return true;
  if (!data || EVP_DigestUpdate(state_->ctx.get(), data, len) != 1) {
    state_->failed = true;
    return false;
  }
  return true;
}

bool Md5::Final(uint8_t out[kMd5Bytes]) {
  if (state_->failed) return false;
  unsigned written = 0;
  bool ok = EVP_DigestFinal_ex(state_->ctx.get(), out, &written) == 1 && written == kMd5Bytes;
  state_->failed = true;  // a finished state takes no more data
  return ok;
}

bool Sha1(const void* data, size_t len, uint8_t out[kSha1Bytes]) {
  return out && Digest(EVP_sha1(), data, len, out, kSha1Bytes);
}

std::string Sha256Hex(const void* data, size_t len) {
  uint8_t raw[kSha256Bytes];
  if (!Digest(EVP_sha256(), data, len, raw, kSha256Bytes)) return std::string();
  return HexText(raw, sizeof raw);
}

bool RandomBytes(void* buf, size_t len) {
  if (!len) return true;
  if (!buf) return false;
  auto* p = static_cast<unsigned char*>(buf);
  constexpr size_t kStep = 1 << 20;  // RAND_bytes takes an int count
  while (len) {
    // A request of 2.5 MiB takes three rounds: 1 MiB, 1 MiB and 0.5 MiB.
    size_t n = len < kStep ? len : kStep;
    // Earlier rounds may already have filled part of the buffer, so its content counts only when
    // the result is true.
    if (RAND_bytes(p, static_cast<int>(n)) != 1) return false;
    p += n;
    len -= n;
  }
  return true;
}

void SecureZero(void* buf, size_t len) {
  if (buf && len) OPENSSL_cleanse(buf, len);
}

namespace {

// The prepared encryption of the last public key used: every request of a login seals its
// credentials with the same service key, and building the key and its context costs more
// than the encryption itself.
struct OaepEncryption {
  // Held during the encryption as well as the rebuild, because callers on different threads share
  // the one context.
  std::mutex mutex;
  std::string modulus;
  unsigned long exponent = 0;
  PkeyPtr key;
  PkeyCtxPtr ctx;
};

OaepEncryption& LastOaepEncryption() {
  static auto* last = new OaepEncryption;  // never destroyed: sealing may run at exit
  return *last;
}

PkeyCtxPtr OaepEncryptionContext(EVP_PKEY* key) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1 ||
      EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) != 1)
    return nullptr;
  return ctx;
}

}  // namespace

bool RsaOaepSha1Encrypt(const uint8_t modulus[kRsa1024Bytes], unsigned long exponent, const void* data, size_t len,
                        uint8_t out[kRsa1024Bytes]) {
  if (!modulus || (!data && len) || !out || exponent < 3 || (exponent & 1) == 0) return false;
  // 128 - 2 * 20 - 2 leaves 86, so 86 bytes pass and 87 are refused.
  if (len > kRsaOaepSha1MaxBytes) return false;
  OaepEncryption& last = LastOaepEncryption();
  std::lock_guard<std::mutex> lock(last.mutex);
  const std::string wanted(reinterpret_cast<const char*>(modulus), kRsa1024Bytes);
  if (!last.ctx || last.modulus != wanted || last.exponent != exponent) {
    // The old context goes first and the new one is stored last, so a failure in between leaves
    // ctx null and the next call builds again instead of using a key that does not match.
    last.ctx.reset();
    last.key.reset();
    BnPtr n(BN_bin2bn(modulus, kRsa1024Bytes, nullptr));
    BnPtr e(BN_new());
    if (!n || !e || BN_set_word(e.get(), exponent) != 1) return false;
    // The service key is exactly 1024 bits and odd; anything else is a damaged setting.
    if (BN_num_bits(n.get()) != static_cast<int>(kRsa1024Bytes * 8) || !BN_is_odd(n.get())) return false;
    PkeyPtr key = RsaPublicKey(n.get(), e.get());
    if (!key) return false;
    PkeyCtxPtr ctx = OaepEncryptionContext(key.get());
    if (!ctx) return false;
    last.modulus = wanted;
    last.exponent = exponent;
    last.key = std::move(key);
    last.ctx = std::move(ctx);
  }
  // Goes in as the room in out and comes back as the ciphertext's length.
  size_t written = kRsa1024Bytes;
  static const unsigned char kNothing = 0;
  // Empty data may come with a null pointer, so the library gets a valid address to go with length
  // 0.
  const auto* in = len ? static_cast<const unsigned char*>(data) : &kNothing;
  if (EVP_PKEY_encrypt(last.ctx.get(), out, &written, in, len) != 1) return false;
  return written == kRsa1024Bytes;
}

bool Aes128CbcBlocks(bool encrypt, const void* key16, const void* iv16, const std::string& data, std::string* out) {
  // OpenSSL takes the length as an int; the spare block keeps the enlarged buffer size within that
  // range too.
  if (data.size() > static_cast<size_t>(INT_MAX) - kAesBlockBytes) return false;
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto* key = static_cast<const unsigned char*>(key16);
  const auto* iv = static_cast<const unsigned char*>(iv16);
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  // With padding off, Final adds and strips nothing, and it fails if a partial block is left over.
  if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) return false;
  // One block more than the input, the most that CipherUpdate may write.
  std::string result(data.size() + kAesBlockBytes, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(&result[0]);
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), dst, &n1, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + n1, &n2) != 1) {
    // When decrypting, the buffer may already hold plaintext, so it is wiped before its memory is
    // released.
    SecureZero(&result[0], result.size());
    return false;
  }
  // Cuts off the spare block: 32 bytes of input give n1 = 32 and n2 = 0, so 32 of the 48 bytes
  // remain.
  result.resize(static_cast<size_t>(n1) + static_cast<size_t>(n2));
  *out = std::move(result);
  return true;
}
