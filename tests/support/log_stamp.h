// Recognises the date prefix "[YYYY/MM/DD - hh:mm:ss]: " of log lines in tests.
#pragma once

#include <cctype>
#include <string>

inline bool IsLogStampAt(const std::string& text, size_t pos) {
  static const char kPattern[] = "[9999/99/99 - 99:99:99]: ";
  constexpr size_t kLength = sizeof kPattern - 1;
  if (text.size() < pos + kLength) return false;
  for (size_t i = 0; i < kLength; ++i) {
    const char c = text[pos + i];
    if (kPattern[i] == '9' ? !isdigit(static_cast<unsigned char>(c)) : c != kPattern[i]) return false;
  }
  return true;
}

// Replaces every date prefix by "<S>" so lines compare exactly.
inline std::string Unstamped(const std::string& text) {
  constexpr size_t kLength = 25;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (IsLogStampAt(text, i)) {
      out += "<S>";
      i += kLength;
    } else {
      out += text[i++];
    }
  }
  return out;
}
