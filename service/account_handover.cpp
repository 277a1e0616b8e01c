#include "service/account_handover.h"

#include "config/ini_file.h"
#include "http/reply_lines.h"
#include "platform/crypto.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UpToZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string Slice(const std::string& s, long from, long length) {
  if (length <= 0 || from < 0 || static_cast<size_t>(from) >= s.size()) return std::string();
  return s.substr(static_cast<size_t>(from), static_cast<size_t>(length));
}

}  // namespace

void CutAddAccount(const std::string& value, std::string fields[4]) {
  auto find = [&](long from) -> long {
    if (from < 0) return -1;
    size_t p = value.find('/', static_cast<size_t>(from));
    return p == std::string::npos ? -1 : static_cast<long>(p);
  };
  long p1 = find(0);
  long p2 = find(p1 + 1);
  long p3 = find(p2 + 1);
  // For "7/4142/aa/bb" the slashes are at 1, 6 and 9, which gives "7", "4142", "aa" and "bb";
  // further slashes stay in the last field.
  fields[0] = Slice(value, 0, p1);
  fields[1] = Slice(value, p1 + 1, p2 - p1 - 1);
  fields[2] = Slice(value, p2 + 1, p3 - p2 - 1);
  fields[3] = p3 + 1 <= static_cast<long>(value.size()) ? value.substr(static_cast<size_t>(p3 + 1)) : std::string();
}

std::string HexDecodeBytes(const std::string& hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    // "41" gives 65, "4G" gives 4, and a pair that starts with a non-hex character gives 0, so the
    // output length depends on the input length alone.
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      int d = HexDigit(hex[k]);
      if (d < 0) break;  // the byte ends early with the digits read so far
      value = value * 16 + d;
    }
    out.push_back(static_cast<char>(value));
  }
  return out;
}

std::string HexDecodeText(const std::string& hex) { return UpToZero(HexDecodeBytes(hex)); }

std::string DecipherField(const std::string& hex, const std::string& key, const std::string& iv, bool* deciphered) {
  if (deciphered) *deciphered = false;
  std::string cipher = HexDecodeBytes(hex);
  if (key.size() != kAes128KeyBytes || iv.size() != kAesBlockBytes || cipher.empty() ||
      cipher.size() % kAesBlockBytes != 0)
    return hex;
  std::string plain;
  if (!Aes128CbcDecryptNoPad(key.data(), iv.data(), cipher, &plain)) return hex;
  if (deciphered) *deciphered = true;
  // The decryption removes no padding, so this cut is also what takes zero padding off the text.
  std::string text = UpToZero(plain);
  SecureZero(plain.data(), plain.size());
  return text;
}

HandedOverAccount ParseAddAccount(const std::string& value, const std::string& key, const std::string& iv) {
  std::string fields[4];
  CutAddAccount(value, fields);
  HandedOverAccount a;
  a.shopId = fields[0].empty() ? 0 : ReplyNumber(fields[0]);
  a.shopName = HexDecodeText(fields[1]);
  bool loginOk = false, passwordOk = false;
  a.login = DecipherField(fields[2], key, iv, &loginOk);
  a.password = DecipherField(fields[3], key, iv, &passwordOk);
  // One field can be deciphered while the other keeps its hexadecimal text; the flag is true only
  // when both succeeded.
  a.deciphered = loginOk && passwordOk;
  return a;
}

bool StorableHandover(const HandedOverAccount& account) {
  for (const std::string* text : {&account.shopName, &account.login, &account.password}) {
    if (text->find_first_of("\r\n") != std::string::npos) return false;
    if (text->size() > IniFile::kMaxValue) return false;  // would read back cut
  }
  return true;
}
