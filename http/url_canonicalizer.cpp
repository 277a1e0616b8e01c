/*
 * Turns a URL or a relative name into one canonical spelling. The scheme and host are split off
 * and only checked, the path has its dot segments resolved before it is percent-encoded, and the
 * query is encoded on its own. Both public functions share that pass: one fills a caller's buffer,
 * the other returns a string.
 */
#include "http/url_canonicalizer.h"

#include <cctype>
#include <cstring>

namespace {

bool IsUnsafe(unsigned char c) {
  static const char kUnsafe[] = "\"<>#{}|\\^~[]`";
  return c <= 0x20 || c >= 0x7F || strchr(kUnsafe, c) != nullptr;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string Encode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // An escape already present is copied as it is, so a second pass changes nothing: "%20" stays,
    // while a "%4" at the end becomes "%254".
    bool escaped = c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
    if ((c == '%' && !escaped) || (c != '%' && IsUnsafe(c))) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

// Dot-segment removal of a path as URL resolution defines it.
std::string ResolveDots(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (StartsWith(in, "../")) {
      in.erase(0, 3);
    } else if (StartsWith(in, "./")) {
      in.erase(0, 2);
    } else if (StartsWith(in, "/./")) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (StartsWith(in, "/../") || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // Drops the last segment of out together with its slash: for "/a/b/../c", out goes from
      // "/a/b" to "/a" while "/c" remains. When out holds no slash, it becomes empty.
      size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // The search skips a leading slash, which belongs to the segment being moved; found at 0, it
      // would move nothing and the loop would never end.
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// Length of "scheme://authority" at the start of url, or 0 when there is none.
size_t AuthorityPrefix(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                            url[i] == '.'))
    ++i;
  if (i == 0 || !std::isalpha(static_cast<unsigned char>(url[0])) || url.compare(i, 3, "://") != 0) return 0;
  size_t end = url.find_first_of("/?", i + 3);
  return end == std::string::npos ? url.size() : end;
}

bool Canonical(const char* url, std::string* out) {
  if (!url) return false;
  const std::string text = url;
  const size_t prefixLength = AuthorityPrefix(text);
  for (size_t i = 0; i < prefixLength; ++i)
    if (IsUnsafe(static_cast<unsigned char>(text[i]))) return false;
  std::string rest = text.substr(prefixLength);
  size_t question = rest.find('?');
  std::string path = rest.substr(0, question);
  std::string resolved = ResolveDots(path);
  // A relative name stays relative when a "../" climbed above its first segment.
  if (!path.empty() && path[0] != '/' && !resolved.empty() && resolved[0] == '/') resolved.erase(0, 1);
  // A relative name whose dot segments hid a "scheme://host" ("./http://x/") keeps one
  // "./", so that the result is not read as an absolute URL.
  if (prefixLength == 0 && AuthorityPrefix(resolved) != 0) resolved.insert(0, "./");
  std::string result = text.substr(0, prefixLength) + Encode(resolved);
  if (question != std::string::npos) result += "?" + Encode(rest.substr(question + 1));
  *out = result;
  return true;
}

}  // namespace

CanonicalResult CanonicalizeUrl(const char* url, char* buffer, size_t* size) {
  if (!size) return CanonicalResult::Invalid;
  std::string result;
  if (!Canonical(url, &result)) return CanonicalResult::Invalid;
  // A null buffer asks for the size alone. The extra byte is the terminating zero: "/a b" becomes
  // "/a%20b" and needs 7.
  if (!buffer || *size < result.size() + 1) {
    *size = result.size() + 1;
    return CanonicalResult::NoRoom;
  }
  memcpy(buffer, result.c_str(), result.size() + 1);
  *size = result.size() + 1;
  return CanonicalResult::Ok;
}

std::string CanonicalUrl(const std::string& url) {
  std::string result;
  // An empty url is valid and also gives empty text, so the result alone does not tell it from an
  // invalid one.
  return Canonical(url.c_str(), &result) ? result : std::string();
}
