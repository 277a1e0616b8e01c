#include "http/user_agent.h"

#include <cstdio>

#include "support/system_info.h"

namespace {
const char* const kManagerProgram = "PellanorManager.EXE";
// The agent names the system the way the service's statistics expect it, "WIN.major.minor".
const char* const kUserAgentFormat = "PellanorManager/%d.%d.%d.%d (WIN.%d.%d; %s)";
constexpr size_t kUserAgentSize = 1024;
}  // namespace

std::string FormatUserAgent(const int version[4], int osMajor, int osMinor, const std::string& osDescription) {
  char text[kUserAgentSize];
  snprintf(text, sizeof text, kUserAgentFormat, version[0], version[1], version[2], version[3], osMajor, osMinor,
           osDescription.c_str());
  return text;
}

std::string UserAgent() {
  FileVersion version;
  version.Read(kManagerProgram, true, false);
  // Without a Manager the version reads 0.0.0.0: that is how the service learns that no
  // Manager is installed.
  // The system's part does not change while the program runs: read once.
  static const OsVersionInfo os = OsVersion();
  static const std::string description = OsDescription();
  return FormatUserAgent(version.part, os.major, os.minor, description);
}
