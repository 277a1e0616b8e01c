// The stand-in's RSA private key: the counterpart of the public modulus the launcher seals
// credentials with. Generated at start-up or read from a PEM file.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ServiceKey {
 public:
  ~ServiceKey();
  ServiceKey(const ServiceKey&) = delete;
  ServiceKey& operator=(const ServiceKey&) = delete;

  // A fresh 1024-bit key with public exponent 65537.
  static std::unique_ptr<ServiceKey> Generate(std::string* error);
  // A PEM private key; it must be RSA, 1024 bits, exponent 65537.
  static std::unique_ptr<ServiceKey> LoadPem(const std::string& path, std::string* error);

  // The modulus as 256 upper-case hexadecimal digits, big-endian.
  std::string ModulusHex() const;

  // Unseals one 172-character piece (OAEP, SHA-1, MGF1-SHA-1); false when it is malformed
  // or does not decrypt under this key.
  bool UnsealPiece(const std::string& piece, std::string* plain) const;
  // Unseals the pieces in order and concatenates their texts.
  bool UnsealPieces(const std::vector<std::string>& pieces, std::string* plain) const;
  // A sealed form value: chunks joined by CR LF, slices concatenated, the plaintext ending
  // with one zero byte, which is removed.
  bool UnsealFormValue(const std::string& sealed, std::string* plain) const;

 private:
  struct Impl;
  explicit ServiceKey(std::unique_ptr<Impl> impl);
  static std::unique_ptr<ServiceKey> Checked(std::unique_ptr<Impl> impl, std::string* error);
  std::unique_ptr<Impl> impl_;
};
