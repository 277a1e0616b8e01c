/*
 * Hashes data in pieces through BCrypt. Open looks the OID up in a fixed table and creates the
 * provider and the hash, Update feeds it any number of times, and Final yields the digest and ends
 * the hash. The same table answers DigestName and StrongDigest, so a new algorithm needs just one
 * row.
 */
#include "platform/win32/block_digest.h"

namespace {

struct Known {
  const char* oid;
  const wchar_t* algorithm;
  const char* name;
  size_t size;
  bool strong;
};
const Known kDigests[] = {
    {"1.3.14.3.2.26", BCRYPT_SHA1_ALGORITHM, "SHA-1", 20, false},
    {"2.16.840.1.101.3.4.2.1", BCRYPT_SHA256_ALGORITHM, "SHA-256", 32, true},
    {"2.16.840.1.101.3.4.2.2", BCRYPT_SHA384_ALGORITHM, "SHA-384", 48, true},
    {"2.16.840.1.101.3.4.2.3", BCRYPT_SHA512_ALGORITHM, "SHA-512", 64, true},
};

const Known* Find(const std::string& oid) {
  for (const Known& k : kDigests)
    if (oid == k.oid) return &k;
  return nullptr;
}

}  // namespace

BlockDigest::~BlockDigest() {
  // The hash was created from the provider, so it goes first.
  if (hash_) BCryptDestroyHash(hash_);
  if (alg_) BCryptCloseAlgorithmProvider(alg_, 0);
}

bool BlockDigest::Open(const std::string& oid) {
  const Known* known = Find(oid);
  // An object takes one algorithm in its life: a second Open is refused while the provider is
  // held.
  if (!known || alg_) return false;
  if (BCryptOpenAlgorithmProvider(&alg_, known->algorithm, nullptr, 0) < 0) {
    alg_ = nullptr;
    return false;
  }
  if (BCryptCreateHash(alg_, &hash_, nullptr, 0, nullptr, 0, 0) < 0) {
    hash_ = nullptr;
    return false;
  }
  size_ = known->size;
  return true;
}

bool BlockDigest::Update(const void* data, size_t size) {
  if (!hash_) return false;
  const auto* p = static_cast<const UCHAR*>(data);
  while (size) {
    // BCryptHashData takes a 32-bit length, so larger input goes in steps of 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5.
    const ULONG n = static_cast<ULONG>(size < (1u << 30) ? size : (1u << 30));
    if (BCryptHashData(hash_, const_cast<UCHAR*>(p), n, 0) < 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

std::vector<unsigned char> BlockDigest::Final() {
  std::vector<unsigned char> out(size_);
  if (!hash_ || BCryptFinishHash(hash_, out.data(), static_cast<ULONG>(out.size()), 0) < 0) out.clear();
  BCryptDestroyHash(hash_);
  hash_ = nullptr;
  return out;
}

std::string DigestName(const std::string& oid) {
  const Known* known = Find(oid);
  return known ? known->name : oid;
}

bool StrongDigest(const std::string& oid) {
  const Known* known = Find(oid);
  return known && known->strong;
}
