// A throw-away RSA key pair made at run time for tests: the public modulus for the code
// under test, the private half to undo what it sealed. No key is ever committed.
#pragma once

#include <memory>
#include <string>

class RsaTestKey {
 public:
  explicit RsaTestKey(int bits = 1024);
  ~RsaTestKey();
  RsaTestKey(const RsaTestKey&) = delete;
  RsaTestKey& operator=(const RsaTestKey&) = delete;

  bool Ok() const;
  // Big-endian modulus as upper-case hexadecimal digits (256 for a 1024-bit key).
  std::string ModulusHex() const;
  std::string ModulusBytes() const;
  // Private-key operation on one block: OAEP with SHA-1 and MGF1-SHA-1.
  bool DecryptOaepSha1(const std::string& cipher, std::string* plain) const;
  // Opens a sealed value as requests carry it: 172-character chunks of the base64 alphabet
  // ending in "@" and "$", one after another or separated by CR LF; the chunks' texts
  // joined. False when a chunk is malformed or does not open.
  bool OpenSealed(const std::string& sealed, std::string* plain) const;

 private:
  bool Decrypt(const std::string& cipher, int padding, std::string* plain) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
