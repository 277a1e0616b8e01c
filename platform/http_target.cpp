#include "platform/http_target.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace {

constexpr int kDefaultPort = 80;
constexpr int kDefaultSecurePort = 443;

bool IsHostByte(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}

// Whether text starts with prefix, ignoring the case of ASCII letters.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// "https://" or "http://" at the start of a host text, ignoring case: the length of the
// prefix, and whether it asks for TLS. 0 when the text names no scheme.
size_t SchemePrefix(const char* host, bool* secure) {
  if (StartsWithNoCase(host, "https://")) {
    *secure = true;
    return 8;
  }
  if (StartsWithNoCase(host, "http://")) {
    *secure = false;
    return 7;
  }
  return 0;
}

// "name:port" or "[v6]:port", with a scheme or without, carries its own port: splits it
// off, so the caller's port is never added to it. False when the port is not 1 to 65535 in
// decimal digits.
bool SplitPort(std::string* name, int* port) {
  size_t colon = name->rfind(':');
  if (colon == std::string::npos) return true;
  bool bracketed = name->front() == '[';
  if (bracketed ? (*name)[colon - 1] != ']' : name->find(':') != colon) return true;  // a bare IPv6 address
  std::string digits = name->substr(colon + 1);
  if (digits.empty() || digits.size() > 5) return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int value = std::stoi(digits);
  if (value < 1 || value > 65535) return false;
  *port = value;
  name->resize(colon);
  return true;
}

}  // namespace

bool ParseHttpTarget(const char* host, int port, bool sessionSecure, HttpTarget* target) {
  if (!host || !*host) return false;
  bool secure = sessionSecure;
  const size_t schemeLength = SchemePrefix(host, &secure);
  std::string name = host + schemeLength;
  int textPort = 0;
  if (name.empty() || !SplitPort(&name, &textPort) || name.empty()) return false;
  for (unsigned char ch : name)
    if (!IsHostByte(ch)) return false;
  // The port travels as a 16-bit value; 0 stands for the protocol's default port.
  int p = textPort ? textPort : static_cast<unsigned short>(port);
  if (secure && !textPort && p == kDefaultPort) p = 0;
  target->host = std::move(name);
  target->secure = secure;
  target->port = p != 0 ? p : secure ? kDefaultSecurePort : kDefaultPort;
  return true;
}

bool IsSendableTarget(const char* target) {
  if (!target || target[0] != '/') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(target); *p; ++p)
    if (*p <= 0x20 || *p == 0x7F || *p == '#') return false;
  return true;
}

bool ParseStatusLine(const char* data, const char* end, int* code, std::string* reason) {
  if (end - data < 5 || std::strncmp(data, "HTTP/", 5) != 0) return false;
  const char* p = data + 5;
  while (p < end && *p != ' ') ++p;
  while (p < end && *p == ' ') ++p;
  int value = 0, digits = 0;
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)) && digits < 3; ++p, ++digits)
    value = value * 10 + (*p - '0');
  *code = digits == 3 ? value : 0;
  if (p < end && *p == ' ') ++p;
  reason->assign(p, end);
  return true;
}

std::string TrimHeaderText(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  return std::string(begin, end);
}
