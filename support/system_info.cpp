// The machine's version and description as the service sees them.
#include "support/system_info.h"

#include "platform/system_product_name.h"

#include "platform/sys.h"

#include <cstdlib>
#include <fstream>

namespace {

// os-release is read from /etc, else from its packaged default.
const char* const kOsReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release"};

// Removes the shell quoting of an os-release value: one pair of outer quotes, and in
// double quotes the backslash escapes of " \ $ `.
std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 2 < value.size()) {
      char next = value[i + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace

OsVersionInfo ParseKernelRelease(const char* release) {
  OsVersionInfo v;
  if (!release) return v;
  unsigned long parts[3] = {0, 0, 0};
  const char* p = release;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    if (*p < '0' || *p > '9') break;
    parts[i] = strtoul(p, &end, 10);
    p = end;
    if (*p != '.') break;
    ++p;
  }
  // The version fields hold the low 16 bits of each number.
  v.major = uint16_t(parts[0] & 0xFFFF);
  v.minor = uint16_t(parts[1] & 0xFFFF);
  v.build = uint16_t(parts[2] & 0xFFFF);
  return v;
}

OsVersionInfo OsVersion() {
  struct utsname name;
  if (sys::Uname(&name) != 0) return {};
  return ParseKernelRelease(name.release);
}

std::string OsReleasePrettyName(const std::string& content) {
  std::string result;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    static const std::string kKey = "PRETTY_NAME=";
    if (line.compare(0, kKey.size(), kKey) == 0) result = Unquote(line.substr(kKey.size()));
  }
  return result;
}

std::string OsDescription() {
  // Where the system names itself (Windows), that name; else os-release's.
  const std::string product = SystemProductName();
  if (!product.empty()) return product;
  for (const char* path : kOsReleaseFiles) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OsReleasePrettyName(content);
  }
  return "";
}
