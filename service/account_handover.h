// Accounts that the service hands over in a login reply ("ADDACCOUNT" lines): the value is
// cut into four fields, the shop name is hexadecimal text, login and password are AES-128-CBC
// ciphertexts written in hexadecimal.
#pragma once

#include <string>

struct HandedOverAccount {
  int shopId = 0;
  std::string shopName;
  std::string login;
  std::string password;  // becomes the stored password form as it is
  bool deciphered = false;  // false: login and password kept the text they arrived in
};

// The four fields: cut at the first three slashes; a negative length gives an empty field,
// and with no slash at all the whole value is field 4.
void CutAddAccount(const std::string& value, std::string fields[4]);
// n hex characters give n/2 bytes (an odd last character is ignored); a non-hex character
// ends its byte early with the digits before it. Read as text up to the first zero byte.
std::string HexDecodeBytes(const std::string& hex);
std::string HexDecodeText(const std::string& hex);
// Deciphers one field with the login-exchange key and IV (16 characters each). A ciphertext
// whose length is 0 or not a multiple of 16, or a missing key, leaves the field as it arrived.
// The plaintext is read up to its first zero byte.
std::string DecipherField(const std::string& hex, const std::string& key, const std::string& iv, bool* deciphered);
// The whole field set of one "ADDACCOUNT" value.
HandedOverAccount ParseAddAccount(const std::string& value, const std::string& key, const std::string& iv);
// Whether the texts can go into services.ini and read back as they are. The settings
// writer refuses a value with a line break, so such an account would be stored without that
// key, beside whatever an older section of the same name still holds; a text longer than a
// stored value would read back cut and never match again. Blanks at an end and enclosing
// quotes are stored inside quotes and read back.
bool StorableHandover(const HandedOverAccount& account);
