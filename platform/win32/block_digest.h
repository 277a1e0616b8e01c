// A digest fed block by block through BCrypt, named by the algorithm's OID, so a large file
// is hashed while it is read and never held whole.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <string>
#include <vector>

class BlockDigest {
 public:
  ~BlockDigest();
  BlockDigest() = default;
  BlockDigest(const BlockDigest&) = delete;
  BlockDigest& operator=(const BlockDigest&) = delete;

  // SHA-1, SHA-256, SHA-384 or SHA-512 by dotted OID; false for any other or on failure.
  bool Open(const std::string& oid);
  bool Update(const void* data, size_t size);
  // The digest; empty on failure. Only once.
  std::vector<unsigned char> Final();

 private:
  BCRYPT_ALG_HANDLE alg_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  size_t size_ = 0;
};

// The algorithm's short name ("SHA-256") for a dotted OID, or the OID itself when unknown.
std::string DigestName(const std::string& oid);
// True for SHA-256, SHA-384 and SHA-512: the project's floor.
bool StrongDigest(const std::string& oid);
