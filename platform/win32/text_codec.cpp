// Windows-1252 is the system's own code page here: the conversions go through its tables.
// The undefined bytes and characters without a form are made "?" here rather than left to
// the system's best-fit mapping, so both builds give the same text.
#include "platform/text_codec.h"

#include <windows.h>

namespace {

constexpr UINT kWindows1252 = 1252;

bool Undefined1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

void AppendUtf8(std::string* out, unsigned long cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the UTF-8 character at p (left bytes); *length is at least 1. Returns the code
// point, or -1 for a malformed or overlong sequence.
long DecodeUtf8(const unsigned char* p, size_t left, size_t* length) {
  size_t n = 1;
  long cp = -1;
  if (p[0] < 0x80) {
    *length = 1;
    return p[0];
  }
  if (p[0] >= 0xF0 && p[0] < 0xF8) n = 4, cp = p[0] & 0x07;
  else if (p[0] >= 0xE0 && p[0] < 0xF0) n = 3, cp = p[0] & 0x0F;
  else if (p[0] >= 0xC2 && p[0] < 0xE0) n = 2, cp = p[0] & 0x1F;
  else {
    *length = 1;
    return -1;
  }
  const size_t wanted = n;
  if (n > left) n = left;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      *length = i;
      return -1;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  *length = n;
  if (n < wanted) return -1;  // cut short by the end of the text
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    wchar_t wide = 0;
    char byte = static_cast<char>(c);
    if (Undefined1252(c) || MultiByteToWideChar(kWindows1252, 0, &byte, 1, &wide, 1) != 1) {
      out.push_back('?');
      continue;
    }
    AppendUtf8(&out, wide);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left) {
    size_t length = 1;
    long cp = DecodeUtf8(p, left, &length);
    p += length;
    left -= length;
    if (cp >= 0 && cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The character must come back from its byte unchanged: the system's best-fit
    // replacements (Greek capital omega as "O") do not count as a form.
    char byte = '?';
    wchar_t wide = static_cast<wchar_t>(cp);
    wchar_t back = 0;
    if (cp < 0xA0 || cp > 0xFFFF || WideCharToMultiByte(kWindows1252, 0, &wide, 1, &byte, 1, nullptr, nullptr) != 1 ||
        MultiByteToWideChar(kWindows1252, 0, &byte, 1, &back, 1) != 1 || back != wide) {
      byte = '?';
    }
    out.push_back(byte);
  }
  return out;
}
