/*
 * String helpers for parsing requests and options and for writing hexadecimal and log text. They
 * share no state. Malformed input is either kept as it stands or reported by the result, never by
 * an exception of their own.
 */
#include "text_util.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t b = text.find_first_not_of(blanks);
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(blanks);
  return text.substr(b, e - b + 1);
}

// Returns one part more than there are separators: "a//b" gives "a", "", "b", and empty text gives
// one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(separator, start);
    if (pos == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(const std::string& text, bool plusIsSpace) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An incomplete or invalid escape is copied literally, so "100%" stays as it is. Output is not
    // scanned again: "%2B" becomes "+", even where a bare "+" means a space.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Bytes are read as unsigned, since a negative char would index outside the digits.
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string Md5Raw(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A digest failure gives an empty string instead of 16 bytes, and Md5HexOf then returns empty
  // text too.
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr)) return "";
  return std::string(reinterpret_cast<char*>(digest), len);
}

std::string Md5HexOf(const std::string& bytes) { return HexOf(Md5Raw(bytes)); }

bool ParseInt(const std::string& text, long long* value) {
  // strtoll would skip leading blanks, so a space or tab is refused first.
  if (text.empty() || text[0] == ' ' || text[0] == '\t') return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  // Catches overflow through errno, trailing text such as "12x", and input without digits; value
  // is left untouched.
  if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
  *value = v;
  return true;
}

std::string EscapeForLog(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    // Escaping the backslash too keeps the result unambiguous: a tab becomes \x09 and a backslash
    // \x5c. Tabs and line ends in the data therefore cannot pass for log separators.
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      out += "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}
