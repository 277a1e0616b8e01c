// The login-exchange cipher: AES-128-CBC with a 16-character key and initialisation vector,
// with which the stand-in enciphers the login and password of a handed-over account.
#pragma once

#include <string>

constexpr size_t kLoginKeyChars = 16;

class LoginCipher {
 public:
  // Both texts must be exactly 16 characters (their character codes are the bytes).
  LoginCipher(const std::string& key, const std::string& iv) : key_(key), iv_(iv) {}

  // A random key or vector of 16 letters and digits.
  static std::string RandomText();

  // Zero-fills the text up to a multiple of 16 bytes (nothing when it already is one),
  // enciphers it from the vector and returns the ciphertext as lower-case hexadecimal
  // text; an empty text gives an empty result, and so does a failure.
  std::string EncipherHex(const std::string& text) const;

  const std::string& Key() const { return key_; }
  const std::string& Iv() const { return iv_; }

 private:
  std::string key_;
  std::string iv_;
};
