// Hashes, random bytes and AES-128-CBC through the system's BCrypt; the raw RSA step of the
// sealing through libgcrypt, because BCrypt's unpadded RSA and its OAEP are exactly what
// Wine leaves unimplemented, and a seal that only real Windows could make is untestable.
// The OAEP encoding is built here, with BCrypt's generator for the seed, so libgcrypt's own
// entropy gathering (which the test machines' wineserver does not survive in parallel
// runs) is never started.
#include "platform/crypto.h"

#include <windows.h>
#include <bcrypt.h>

#include <gcrypt.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// NTSTATUS errors are negative; zero and positive values are success or information.
bool Succeeded(NTSTATUS status) { return status >= 0; }

struct AlgorithmCloser {
  void operator()(void* handle) const { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct HashCloser {
  void operator()(void* handle) const { BCryptDestroyHash(handle); }
};
struct KeyCloser {
  void operator()(void* handle) const { BCryptDestroyKey(handle); }
};
using AlgorithmPtr = std::unique_ptr<void, AlgorithmCloser>;
using HashPtr = std::unique_ptr<void, HashCloser>;
using KeyPtr = std::unique_ptr<void, KeyCloser>;

AlgorithmPtr OpenAlgorithm(const wchar_t* name) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0))) return nullptr;
  return AlgorithmPtr(handle);
}

// BCrypt takes 32-bit lengths: longer input goes in steps.
bool HashData(BCRYPT_HASH_HANDLE hash, const void* data, size_t len) {
  const auto* p = static_cast<const UCHAR*>(data);
  // For example, 2.5 GiB goes in as 1, 1 and 0.5 GiB. A length of zero makes no call and succeeds.
  constexpr size_t kStep = 1u << 30;
  while (len) {
    size_t n = len < kStep ? len : kStep;
    if (!Succeeded(BCryptHashData(hash, const_cast<UCHAR*>(p), static_cast<ULONG>(n), 0))) return false;
    p += n;
    len -= n;
  }
  return true;
}

bool Digest(const wchar_t* algorithm, const void* data, size_t len, uint8_t* out, ULONG size) {
  // A null pointer is accepted with length zero, which gives the digest of empty input.
  if (!data && len) return false;
  AlgorithmPtr alg = OpenAlgorithm(algorithm);
  if (!alg) return false;
  BCRYPT_HASH_HANDLE raw = nullptr;
  if (!Succeeded(BCryptCreateHash(alg.get(), &raw, nullptr, 0, nullptr, 0, 0))) return false;
  // Declared after alg, so the hash is destroyed before the provider it came from.
  HashPtr hash(raw);
  // size has to equal the algorithm's digest length, or finishing the hash fails.
  return HashData(raw, data, len) && Succeeded(BCryptFinishHash(raw, out, size, 0));
}

// MGF1 with SHA-1 (PKCS #1): mask bytes XORed into target.
bool ApplyMgf1(const uint8_t* seed, size_t seedLen, uint8_t* target, size_t targetLen) {
  // The last four bytes hold the block counter, written big-endian below.
  std::vector<uint8_t> block(seedLen + 4);
  std::memcpy(block.data(), seed, seedLen);
  uint8_t mask[kSha1Bytes];
  // Each counter value yields 20 mask bytes: a target of 107 bytes takes six rounds, and the last
  // uses only 7 of them.
  for (uint32_t counter = 0, done = 0; done < targetLen; ++counter) {
    block[seedLen] = static_cast<uint8_t>(counter >> 24);
    block[seedLen + 1] = static_cast<uint8_t>(counter >> 16);
    block[seedLen + 2] = static_cast<uint8_t>(counter >> 8);
    block[seedLen + 3] = static_cast<uint8_t>(counter);
    if (!Sha1(block.data(), block.size(), mask)) return false;
    for (size_t i = 0; i < kSha1Bytes && done < targetLen; ++i, ++done) target[done] ^= mask[i];
  }
  SecureZero(block.data(), block.size());
  SecureZero(mask, sizeof mask);
  return true;
}

// Sets libgcrypt up once for all threads. The version check has to come before the other calls,
// and a library older than the header leaves ready false for the rest of the run.
bool GcryptReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    ready = true;
  });
  return ready;
}

struct MpiDeleter {
  void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using MpiPtr = std::unique_ptr<std::remove_pointer<gcry_mpi_t>::type, MpiDeleter>;

// The bytes are read as an unsigned big-endian number, so a set top bit is not taken for a sign.
MpiPtr MpiFromBytes(const uint8_t* bytes, size_t len) {
  gcry_mpi_t mpi = nullptr;
  if (gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, bytes, len, nullptr) != 0) return nullptr;
  return MpiPtr(mpi);
}

}  // namespace

// failed covers both a broken hash and a finished one; either way no more calls are accepted.
struct Md5::State {
  AlgorithmPtr alg;
  HashPtr hash;
  bool failed = false;
};

// A constructor cannot return an error, so a failure is recorded here and shows up as false from
// Update and Final.
Md5::Md5() : state_(new State) {
  state_->alg = OpenAlgorithm(BCRYPT_MD5_ALGORITHM);
  BCRYPT_HASH_HANDLE raw = nullptr;
  if (!state_->alg || !Succeeded(BCryptCreateHash(state_->alg.get(), &raw, nullptr, 0, nullptr, 0, 0))) {
    state_->failed = true;
    return;
  }
  state_->hash.reset(raw);
}

Md5::~Md5() {
  state_->hash.reset();  // before its algorithm provider
}

// Failure is lasting: after one refused piece the digest would be wrong, so later calls fail too.
// An empty piece is accepted even with a null pointer.
bool Md5::Update(const void* data, size_t len) {
  if (state_->failed) return false;
  if (!len) return true;
  if (!data || !HashData(state_->hash.get(), data, len)) {
    state_->failed = true;
    return false;
  }
  return true;
}

bool Md5::Final(uint8_t out[kMd5Bytes]) {
  if (state_->failed) return false;
  bool ok = Succeeded(BCryptFinishHash(state_->hash.get(), out, kMd5Bytes, 0));
  state_->failed = true;  // a finished state takes no more data
  return ok;
}

bool Sha1(const void* data, size_t len, uint8_t out[kSha1Bytes]) {
  return out && Digest(BCRYPT_SHA1_ALGORITHM, data, len, out, kSha1Bytes);
}

std::string Sha256Hex(const void* data, size_t len) {
  uint8_t raw[kSha256Bytes];
  if (!Digest(BCRYPT_SHA256_ALGORITHM, data, len, raw, kSha256Bytes)) return std::string();
  return HexText(raw, sizeof raw);
}

bool RandomBytes(void* buf, size_t len) {
  if (!len) return true;
  if (!buf) return false;
  auto* p = static_cast<UCHAR*>(buf);
  constexpr size_t kStep = 1u << 20;
  while (len) {
    size_t n = len < kStep ? len : kStep;
    // This flag requires the algorithm handle to be null. After a failure buf may be partly filled
    // and must not be used.
    if (!Succeeded(BCryptGenRandom(nullptr, p, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    p += n;
    len -= n;
  }
  return true;
}

void SecureZero(void* buf, size_t len) {
  // Unlike a plain memset, SecureZeroMemory is not dropped by the optimiser when the buffer is not
  // read again.
  if (buf && len) SecureZeroMemory(buf, len);
}

// Security-critical: the credentials leave the machine sealed by this step alone.
bool RsaOaepSha1Encrypt(const uint8_t modulus[kRsa1024Bytes], unsigned long exponent, const void* data, size_t len,
                        uint8_t out[kRsa1024Bytes]) {
  // The exponent must be odd and at least 3: 65537 passes, 1 and 2 do not.
  if (!modulus || (!data && len) || !out || exponent < 3 || (exponent & 1) == 0) return false;
  if (len > kRsaOaepSha1MaxBytes) return false;
  // The service key is exactly 1024 bits and odd; anything else is a damaged setting.
  if ((modulus[0] & 0x80) == 0 || (modulus[kRsa1024Bytes - 1] & 1) == 0) return false;
  if (!GcryptReady()) return false;

  // EM = 0x00 || maskedSeed || maskedDB, DB = SHA-1("") || zeros || 0x01 || message.
  uint8_t em[kRsa1024Bytes] = {};
  uint8_t* seed = em + 1;
  uint8_t* db = em + 1 + kSha1Bytes;
  // 128 - 1 - 20 = 107 bytes. The hash takes 20 and the 0x01 marker one, which leaves room for 86
  // message bytes.
  const size_t dbLen = kRsa1024Bytes - 1 - kSha1Bytes;
  if (!Sha1("", 0, db)) return false;
  // The message ends flush with DB: with 10 bytes, the marker is at index 96 and the message at 97
  // to 106, after zeros from 20 to 95.
  db[dbLen - len - 1] = 0x01;
  if (len) std::memcpy(db + dbLen - len, data, len);
  // The order is fixed: the plain seed masks DB, then the masked DB masks the seed. The receiver
  // undoes these steps in reverse.
  bool ok = RandomBytes(seed, kSha1Bytes) && ApplyMgf1(seed, kSha1Bytes, db, dbLen) &&
            ApplyMgf1(db, dbLen, seed, kSha1Bytes);
  MpiPtr n = MpiFromBytes(modulus, kRsa1024Bytes);
  MpiPtr m = ok ? MpiFromBytes(em, sizeof em) : nullptr;
  // Wiped before any of the returns below, since em holds the encoded message.
  SecureZero(em, sizeof em);
  if (!n || !m) return false;
  MpiPtr e(gcry_mpi_set_ui(nullptr, exponent));
  MpiPtr c(gcry_mpi_new(kRsa1024Bytes * 8));
  if (!e || !c) return false;
  // Computes m^e mod n. The leading zero byte of em keeps m below n, whose top bit is set.
  gcry_mpi_powm(c.get(), m.get(), e.get(), n.get());
  // Big-endian, left-padded with zeros to the modulus length.
  size_t written = 0;
  uint8_t result[kRsa1024Bytes];
  if (gcry_mpi_print(GCRYMPI_FMT_USG, result, sizeof result, &written, c.get()) != 0 || written > kRsa1024Bytes)
    return false;
  // out is first written here, so earlier failures leave it untouched. A result of 127 bytes goes
  // to out + 1, behind one zero.
  std::memset(out, 0, kRsa1024Bytes);
  std::memcpy(out + kRsa1024Bytes - written, result, written);
  return true;
}

bool Aes128CbcBlocks(bool encrypt, const void* key16, const void* iv16, const std::string& data, std::string* out) {
  if (data.size() > static_cast<size_t>(ULONG_MAX) - kAesBlockBytes) return false;
  AlgorithmPtr alg = OpenAlgorithm(BCRYPT_AES_ALGORITHM);
  if (!alg) return false;
  static const wchar_t kCbc[] = BCRYPT_CHAIN_MODE_CBC;
  if (!Succeeded(BCryptSetProperty(alg.get(), BCRYPT_CHAINING_MODE, (PUCHAR)kCbc, sizeof kCbc, 0))) return false;
  BCRYPT_KEY_HANDLE rawKey = nullptr;
  if (!Succeeded(BCryptGenerateSymmetricKey(alg.get(), &rawKey, nullptr, 0, (PUCHAR)key16, kAes128KeyBytes, 0)))
    return false;
  KeyPtr key(rawKey);
  // BCrypt updates the IV it is given: work on a copy.
  UCHAR iv[kAesBlockBytes];
  std::memcpy(iv, iv16, sizeof iv);
  std::string result(data.size(), '\0');
  ULONG written = 0;
  auto* in = (PUCHAR)data.data();
  auto* dst = reinterpret_cast<PUCHAR>(&result[0]);
  NTSTATUS status = encrypt
      ? BCryptEncrypt(rawKey, in, static_cast<ULONG>(data.size()), nullptr, iv, sizeof iv, dst,
                      static_cast<ULONG>(result.size()), &written, 0)
      : BCryptDecrypt(rawKey, in, static_cast<ULONG>(data.size()), nullptr, iv, sizeof iv, dst,
                      static_cast<ULONG>(result.size()), &written, 0);
  SecureZero(iv, sizeof iv);
  if (!Succeeded(status) || written != data.size()) {
    SecureZero(&result[0], result.size());
    return false;
  }
  *out = std::move(result);
  return true;
}
