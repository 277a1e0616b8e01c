// The Windows form of the tests' throw-away RSA key: made with libgcrypt at run time, the
// private half used through libgcrypt's OAEP decryption (a second implementation, so a
// round trip checks the hand-built encoding of the seal).
#include "testkit/rsa_test_key.h"

#include <gcrypt.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// libgcrypt wants the version check first and the "finished" control last, before other use. The
// static initializer runs this order once, however many keys are made.
void InitGcrypt() {
  static const bool ready = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

// Gives the number as unsigned big-endian bytes without leading zeros, or an empty string on
// failure. The buffer is libgcrypt's and goes back through gcry_free.
std::string MpiBytes(gcry_mpi_t mpi) {
  unsigned char* buffer = nullptr;
  size_t length = 0;
  if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, mpi) != 0) return std::string();
  std::string bytes(reinterpret_cast<char*>(buffer), length);
  gcry_free(buffer);
  return bytes;
}

}  // namespace

struct RsaTestKey::Impl {
  gcry_sexp_t key = nullptr;
  std::string modulus;
  ~Impl() { gcry_sexp_release(key); }
};

// Each failing step returns early and leaves the key or the modulus empty; the constructor reports
// nothing itself, so callers have to ask Ok.
RsaTestKey::RsaTestKey(int bits) : impl_(new Impl) {
  InitGcrypt();
  gcry_sexp_t params = nullptr;
  std::string nbits = std::to_string(bits);
  // Atoms carry their length in front: 2048 bits gives "(nbits 4:2048)", and 5:65537 asks for that
  // public exponent.
  std::string text = "(genkey (rsa (nbits " + std::to_string(nbits.size()) + ":" + nbits + ") (rsa-use-e 5:65537)))";
  if (gcry_sexp_new(&params, text.data(), text.size(), 1) != 0) return;
  gcry_sexp_t pair = nullptr;
  gcry_error_t err = gcry_pk_genkey(&pair, params);
  gcry_sexp_release(params);
  if (err) return;
  // The token found is a new expression of its own, so the pair can be released right after.
  impl_->key = gcry_sexp_find_token(pair, "private-key", 0);
  gcry_sexp_release(pair);
  if (!impl_->key) return;
  gcry_sexp_t n = gcry_sexp_find_token(impl_->key, "n", 0);
  gcry_mpi_t mpi = n ? gcry_sexp_nth_mpi(n, 1, GCRYMPI_FMT_USG) : nullptr;
  if (mpi) impl_->modulus = MpiBytes(mpi);
  // Both release calls accept null, so a failed lookup above needs no branch of its own.
  gcry_mpi_release(mpi);
  gcry_sexp_release(n);
}

RsaTestKey::~RsaTestKey() = default;

// A 1024-bit modulus has its top bit set and fills 128 bytes, which just passes; an empty one
// gives 0.
bool RsaTestKey::Ok() const { return impl_->key && impl_->modulus.size() * 8 >= 1024; }

std::string RsaTestKey::ModulusBytes() const { return impl_->modulus; }

std::string RsaTestKey::ModulusHex() const {
  std::string hex;
  char digits[3];
  for (unsigned char c : impl_->modulus) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    hex += digits;
  }
  return hex;
}

// The padding argument is ignored: the scheme is OAEP with SHA-1 whatever is passed. On failure
// the output string is left as it was.
bool RsaTestKey::Decrypt(const std::string& cipher, int /*padding*/, std::string* plain) const {
  if (!Ok() || !plain) return false;
  gcry_sexp_t data = nullptr;
  // %b takes a length and a pointer, so zero bytes in the cipher text do not cut it short.
  if (gcry_sexp_build(&data, nullptr, "(enc-val (flags oaep) (hash-algo sha1) (rsa (a %b)))",
                      static_cast<int>(cipher.size()), cipher.data()) != 0)
    return false;
  gcry_sexp_t result = nullptr;
  gcry_error_t err = gcry_pk_decrypt(&result, data, impl_->key);
  gcry_sexp_release(data);
  if (err) return false;
  size_t length = 0;
  // The plain text normally follows a "value" tag as element 1; a result without the tag has it as
  // element 0.
  const char* bytes = gcry_sexp_nth_data(result, 1, &length);
  if (!bytes) bytes = gcry_sexp_nth_data(result, 0, &length);
  bool ok = bytes != nullptr;
  // Copied before the release below, because the bytes lie inside the result expression.
  if (ok) plain->assign(bytes, length);
  gcry_sexp_release(result);
  return ok;
}

bool RsaTestKey::DecryptOaepSha1(const std::string& cipher, std::string* plain) const {
  return Decrypt(cipher, 0, plain);
}
