#include "platform/text_codec.h"

#include <errno.h>
#include <iconv.h>

namespace {

// One conversion descriptor per direction; iconv keeps no state between our calls since
// both encodings are stateless.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts text; an input sequence iconv rejects is replaced by "?" and skipped
  // (skipLength tells how many bytes one bad character takes).
  template <typename SkipLength>
  std::string Convert(const std::string& text, SkipLength skipLength) const {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return text;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated sequence at the end): one "?" for the character.
      size_t n = skipLength(reinterpret_cast<const unsigned char*>(in), inLeft);
      out.push_back('?');
      in += n;
      inLeft -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

size_t OneByte(const unsigned char*, size_t) { return 1; }

// Length of the UTF-8 character at p (at least 1, at most left), so an unmappable
// character becomes a single "?" however many bytes it takes.
size_t Utf8Length(const unsigned char* p, size_t left) {
  size_t n = 1;
  if (p[0] >= 0xF0 && p[0] < 0xF8) n = 4;
  else if (p[0] >= 0xE0) n = p[0] < 0xF0 ? 3 : 1;
  else if (p[0] >= 0xC2) n = 2;
  if (n > left) n = left;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return i;
  return n;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  static const Converter converter("UTF-8", "WINDOWS-1252");
  return converter.Convert(text, OneByte);
}

std::string Utf8ToCp1252(const std::string& text) {
  if (IsAscii(text)) return text;
  static const Converter converter("WINDOWS-1252", "UTF-8");
  return converter.Convert(text, Utf8Length);
}
