#include "config/host_syntax.h"

#include <strings.h>

#include <cctype>

namespace {

constexpr const char* kAdvice =
    "write host, host:port or https://host[:port] (letters, digits, dots, hyphens; port 1 to 65535)";
constexpr long kMaxPort = 65535;

bool IsNameByte(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }
bool IsAddressByte(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

}  // namespace

std::string HostProblem(const std::string& value) {
  if (strncasecmp(value.c_str(), "http://", 7) == 0) {
    const std::string rest = value.substr(7);
    return Quoted(value) + ": plain HTTP is the default, so write the host without http:// (" + rest +
           "), or https://" + rest + " for HTTPS";
  }
  std::string rest = strncasecmp(value.c_str(), "https://", 8) == 0 ? value.substr(8) : value;
  // The name: a bracketed IPv6 address, or letters, digits, dots, hyphens and underscores.
  size_t end = 0;
  if (!rest.empty() && rest[0] == '[') {
    end = rest.find(']');
    if (end == std::string::npos || end == 1) return Quoted(value) + " is not a host: " + kAdvice;
    for (size_t i = 1; i < end; ++i)
      if (!IsAddressByte(static_cast<unsigned char>(rest[i]))) return Quoted(value) + " is not a host: " + kAdvice;
    ++end;
  } else {
    while (end < rest.size() && IsNameByte(static_cast<unsigned char>(rest[end]))) ++end;
    if (end == 0) return Quoted(value) + " is not a host: " + kAdvice;
    const std::string name = rest.substr(0, end);
    if (name.front() == '.' || name.front() == '-' || name.back() == '.' || name.back() == '-' ||
        name.find("..") != std::string::npos)
      return Quoted(value) + " is not a host name: " + kAdvice;
  }
  if (end == rest.size()) return "";
  if (rest[end] != ':') return Quoted(value) + " is not a host: " + kAdvice;
  const std::string digits = rest.substr(end + 1);
  bool number = !digits.empty() && digits.size() <= 5 && digits[0] != '0';
  for (char c : digits) number = number && std::isdigit(static_cast<unsigned char>(c));
  if (!number || std::stol(digits) > kMaxPort) {
    for (char c : digits)
      if (!std::isdigit(static_cast<unsigned char>(c))) return Quoted(value) + " is not a host: " + kAdvice;
    return Quoted(value) + ": the port must be 1 to 65535";
  }
  return "";
}

std::string SwitchPatternProblem(const std::string& pattern) {
  size_t count = 0;
  for (size_t at = pattern.find("%d"); at != std::string::npos; at = pattern.find("%d", at + 2)) ++count;
  if (count > 1)
    return Quoted(pattern) + " must hold exactly one %d (the switch host's number, as in switch%d.example.com), found " +
           std::to_string(count);
  std::string numbered = pattern;
  if (count == 1) numbered.replace(numbered.find("%d"), 2, "1");
  const std::string problem = HostProblem(numbered);
  return problem.empty() ? "" : "with %d as 1: " + problem;
}
