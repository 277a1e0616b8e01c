// Operating-system version and description, and four-part file versions.
#pragma once

#include <cstdint>
#include <string>

struct OsVersionInfo {
  uint16_t major = 0, minor = 0, build = 0;
};

// The Windows version record the edition naming works on.
struct WindowsVersionRecord {
  int major = 0, minor = 0, build = 0;
  int platformId = 2;        // 2 = NT family
  int productType = 1;       // 1 = workstation
  unsigned suiteMask = 0;
  int architecture = 0;      // 0 x86, 6 Itanium, 9 x64
  std::string servicePack;
  unsigned productInfo = 0;  // GetProductInfo result for 6.0
  bool serverR2 = false;     // SM_SERVERR2
};

// Linux: kernel release major.minor.patch (patch as build), low 16 bits each.
OsVersionInfo OsVersion();
// Linux: PRETTY_NAME of /etc/os-release (empty when unavailable).
std::string OsDescription();
// The Windows edition naming, a pure function over a version record.
std::string WindowsDescription(const WindowsVersionRecord& v);
// major.minor.patch of a kernel release text such as "6.1.0-18-amd64".
OsVersionInfo ParseKernelRelease(const char* release);
// The PRETTY_NAME value of os-release text, unquoted (empty when missing).
std::string OsReleasePrettyName(const std::string& content);

class FileVersion {
 public:
  FileVersion() { Reset(); }
  // Reads the version of path; on Linux from the text file "<path>.TXT" beside it.
  bool Read(const char* path, bool fallback, bool existenceCounts);
  void Reset();
  int part[4] = {0, 0, 0, 0};
  uint32_t high = 0, low = 0;
  std::string text;
};
