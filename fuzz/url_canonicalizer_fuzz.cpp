// The URL canonicaliser on arbitrary names: the buffer protocol (too small, exact, larger)
// gives one answer, the result carries no unsafe byte and no dot segment in its path, and
// canonicalising a canonical text changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "http/url_canonicalizer.h"

namespace {

bool Unsafe(unsigned char c) { return c <= 0x20 || c >= 0x7F || strchr("\"<>#{}|\\^~[]`", c) != nullptr; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool HasDotSegment(const std::string& path) {
  // Segments of the path as the server will see them.
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

// "scheme://host:port" in front: a letter, then letters, digits, "+", "-" or ".", then
// "://" and everything up to the first "/" or "?".
size_t AuthorityLength(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && (isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.')) ++i;
  if (i == 0 || !isalpha(static_cast<unsigned char>(url[0])) || url.compare(i, 3, "://") != 0) return 0;
  size_t end = url.find_first_of("/?", i + 3);
  return end == std::string::npos ? url.size() : end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t offered = in.ConsumeIntegralInRange<size_t>(0, 600);
  std::string url = in.ConsumeRemainingBytesAsString();
  url = url.substr(0, url.find('\0'));

  const std::string canonical = CanonicalUrl(url);
  size_t needed = 0;
  CanonicalResult probe = CanonicalizeUrl(url.c_str(), nullptr, &needed);
  if (probe == CanonicalResult::Invalid) {
    FUZZ_CHECK(canonical.empty(), "an invalid URL has no canonical text");
    return 0;
  }
  FUZZ_CHECK(probe == CanonicalResult::NoRoom && needed == canonical.size() + 1, "a probe tells the size needed");

  // A buffer of the offered size, exactly: writing past it is caught.
  std::unique_ptr<char[]> buffer(new char[offered ? offered : 1]);
  size_t room = offered;
  CanonicalResult r = CanonicalizeUrl(url.c_str(), buffer.get(), &room);
  if (offered < needed) {
    FUZZ_CHECK(r == CanonicalResult::NoRoom && room == needed, "a small buffer is refused with the size needed");
  } else {
    FUZZ_CHECK(r == CanonicalResult::Ok && room == needed, "a large enough buffer takes the text");
    FUZZ_CHECK(canonical == buffer.get(), "both forms give the same text");
  }

  // Past an optional "scheme://host" every byte is safe and every "%" starts an escape.
  const size_t from = AuthorityLength(canonical);
  FUZZ_CHECK(canonical.compare(0, from, url, 0, from) == 0, "scheme and host are kept as they are");
  for (size_t i = from; i < canonical.size(); ++i) {
    FUZZ_CHECK(!Unsafe(static_cast<unsigned char>(canonical[i])), "no unsafe byte is left");
    if (canonical[i] == '%')
      FUZZ_CHECK(i + 2 < canonical.size() && IsHex(canonical[i + 1]) && IsHex(canonical[i + 2]),
                 "a percent sign starts an escape");
  }
  const std::string path = canonical.substr(from, canonical.find('?', from) - from);
  // The one dot segment kept on purpose: "./" before a first segment that would read as
  // "scheme://host".
  const bool guarded = from == 0 && path.compare(0, 2, "./") == 0 && AuthorityLength(path.substr(2)) != 0;
  FUZZ_CHECK(!HasDotSegment(guarded ? path.substr(2) : path), "dot segments of the path are resolved");
  FUZZ_CHECK(AuthorityLength(canonical) == 0 || AuthorityLength(url) != 0, "a relative name stays relative");
  FUZZ_CHECK(CanonicalUrl(canonical) == canonical, "a canonical text is its own canonical form");
  return 0;
}
