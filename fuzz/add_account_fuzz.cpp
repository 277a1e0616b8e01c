// Handed-over accounts: the cutting of an "ADDACCOUNT" value into its four fields, the
// hexadecimal decoding and the decipherment, on arbitrary values and keys. Besides never
// failing, a field enciphered with the key comes back as its text up to the first zero byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/crypto.h"
#include "service/account_handover.h"

namespace {

std::string Hex(const std::string& bytes) { return HexText(bytes.data(), bytes.size()); }

std::string UpToZero(const std::string& s) { return s.substr(0, s.find('\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // A key and IV of the right length most of the time, any text otherwise.
  const bool properKey = in.ConsumeProbability<float>() < 0.9f;
  std::string key = properKey ? in.ConsumeBytesAsString(16) : in.ConsumeRandomLengthString(20);
  std::string iv = properKey ? in.ConsumeBytesAsString(16) : in.ConsumeRandomLengthString(20);
  const std::string plainLogin = in.ConsumeRandomLengthString(64);
  const std::string value = in.ConsumeRemainingBytesAsString();

  std::string fields[4];
  CutAddAccount(value, fields);
  size_t slashes = 0;
  for (char c : value) slashes += c == '/';
  if (slashes >= 3)
    FUZZ_CHECK(fields[0] + "/" + fields[1] + "/" + fields[2] + "/" + fields[3] == value,
               "with three slashes the fields are the value cut at them");
  if (slashes == 0) FUZZ_CHECK(fields[3] == value && fields[0].empty(), "without a slash the value is field 4");
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(fields[i].find('/') == std::string::npos, "fields 1 to 3 hold no slash");

  for (const std::string& f : fields) {
    FUZZ_CHECK(HexDecodeBytes(f).size() == f.size() / 2, "n hexadecimal characters give n/2 bytes");
    FUZZ_CHECK(HexDecodeText(f).find('\0') == std::string::npos, "decoded text ends at its zero byte");
  }
  HandedOverAccount a = ParseAddAccount(value, key, iv);
  if (!a.deciphered) {
    bool loginOk = true;
    (void)DecipherField(fields[2], key, iv, &loginOk);
    if (!loginOk) FUZZ_CHECK(a.login == fields[2], "a field that is not deciphered keeps its text");
  }

  // A login enciphered as the service does (zero-filled to a block multiple) deciphers to
  // its text up to the first zero byte.
  if (key.size() == 16 && iv.size() == 16 && !plainLogin.empty()) {
    std::string padded = plainLogin;
    padded.resize((plainLogin.size() + 15) / 16 * 16, '\0');
    std::string cipher;
    FUZZ_CHECK(Aes128CbcEncryptNoPad(key.data(), iv.data(), padded, &cipher), "a block multiple enciphers");
    HandedOverAccount b = ParseAddAccount("7/" + Hex("Librairie") + "/" + Hex(cipher) + "/" + Hex(cipher), key, iv);
    FUZZ_CHECK(b.deciphered, "a proper ciphertext is deciphered");
    FUZZ_CHECK(b.login == UpToZero(plainLogin) && b.password == b.login, "deciphered text is the plaintext");
    FUZZ_CHECK(b.shopId == 7 && b.shopName == "Librairie", "shop fields decode");
  }
  return 0;
}
