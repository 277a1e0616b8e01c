// Hashes, random bytes, raw RSA and AES-128-CBC over OpenSSL libcrypto (on Windows CNG and
// libgcrypt: platform/win32/crypto.cpp), so that nothing above the platform layer includes a
// cryptographic library's header. Every call reports failure through
// its result (false or an empty text) and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr size_t kMd5Bytes = 16;
constexpr size_t kSha1Bytes = 20;
constexpr size_t kSha256Bytes = 32;
constexpr size_t kRsa1024Bytes = 128;  // the service key: 1024-bit modulus
constexpr size_t kAesBlockBytes = 16;
constexpr size_t kAes128KeyBytes = 16;

// Incremental MD5 (RFC 1321). A failed step makes every later call fail.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  bool Update(const void* data, size_t len);
  // Finishes the digest: 16 raw bytes in output order. Only once per object.
  bool Final(uint8_t out[kMd5Bytes]);
  // Finishes the digest as 32 lower-case hexadecimal characters; empty on failure.
  std::string FinalHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 32 lower-case hexadecimal characters, or empty on failure.
std::string Md5Hex(const void* data, size_t len);
bool Sha1(const void* data, size_t len, uint8_t out[kSha1Bytes]);
// 64 lower-case hexadecimal characters, or empty on failure.
std::string Sha256Hex(const void* data, size_t len);

// Lower-case hexadecimal text of raw bytes ("%02x" per byte).
std::string HexText(const void* data, size_t len);

// Bytes from the operating system's generator; false when it cannot deliver.
bool RandomBytes(void* buf, size_t len);

// Overwrites secrets before their memory is released; not optimised away.
void SecureZero(void* buf, size_t len);

// Security-critical. RSAES-OAEP (PKCS #1) under a public key: SHA-1 as hash and as MGF1
// hash, empty label, a fresh random seed per block. The modulus and the ciphertext are
// big-endian in kRsa1024Bytes bytes; at most kRsaOaepSha1MaxBytes of data fit one block.
// Fails when the modulus is not a 1024-bit odd number, when the exponent is not odd and
// above 1, or when the data does not fit.
constexpr size_t kRsaOaepSha1MaxBytes = kRsa1024Bytes - 2 * kSha1Bytes - 2;  // 86
bool RsaOaepSha1Encrypt(const uint8_t modulus[kRsa1024Bytes], unsigned long exponent, const void* data, size_t len,
                        uint8_t out[kRsa1024Bytes]);

// AES-128 in CBC mode with padding off: the data length must be a multiple of 16 (the
// service fills its plaintexts with zero bytes itself). Empty input gives empty output.
// On failure *out is left empty.
bool Aes128CbcDecryptNoPad(const void* key16, const void* iv16, const std::string& data, std::string* out);
bool Aes128CbcEncryptNoPad(const void* key16, const void* iv16, const std::string& data, std::string* out);
// The platform's cipher under the two above, given a key, an IV, an empty *out and whole
// blocks (at least one).
bool Aes128CbcBlocks(bool encrypt, const void* key16, const void* iv16, const std::string& data, std::string* out);
