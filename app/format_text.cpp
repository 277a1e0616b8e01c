#include "app/format_text.h"

#include <cstdio>
#include <cstring>

bool FormatMatches(const char* format, const char* signature) {
  if (!format || !signature) return false;
  size_t used = 0;
  size_t available = std::strlen(signature);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    char kind;
    // strchr also finds the terminating null, so *p is tested first; otherwise a lone % at the end
    // would count as 'd' and the loop could run past the string.
    if (*p && std::strchr("diuxXc", *p)) kind = 'd';
    else if (*p == 's') kind = 's';
    else return false;  // '*', length modifiers, floating point, %n, a lone % at the end
    // With "ds", "%d" passes using one argument, but "%s" alone fails because 'd' comes first.
    if (used >= available || signature[used] != kind) return false;
    ++used;
  }
  return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

std::string FormatText(const char* format, int a) {
  if (!FormatMatches(format, "d")) return format ? format : "";
  char buffer[kFormattedTextSize];
  // Longer results are cut to 1023 bytes plus the null.
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

std::string FormatText(const char* format, const char* a) {
  if (!FormatMatches(format, "s")) return format ? format : "";
  char buffer[kFormattedTextSize];
  std::snprintf(buffer, sizeof buffer, format, a ? a : "");
  return buffer;
}

std::string FormatText(const char* format, int a, const char* b) {
  if (!FormatMatches(format, "ds")) return format ? format : "";
  char buffer[kFormattedTextSize];
  std::snprintf(buffer, sizeof buffer, format, a, b ? b : "");
  return buffer;
}

std::string FormatText(const char* format, int a, int b, int c) {
  if (!FormatMatches(format, "ddd")) return format ? format : "";
  char buffer[kFormattedTextSize];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

#pragma GCC diagnostic pop
