// Four-part file versions. ELF programs carry no version resource, so the version comes
// from a text file "<name>.TXT" beside the program whose first line is "a.b.c.d".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sys.h"
#include "support/system_info.h"

namespace {

constexpr size_t kFirstLineBuffer = 1024;  // the first line keeps at most 1023 characters
constexpr int kVersionParts = 4;
constexpr const char kVersionSuffix[] = ".TXT";

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

}  // namespace

void FileVersion::Reset() {
  for (int& p : part) p = 0;
  high = low = 0;
  text = "0.0.0.0";
}

bool FileVersion::Read(const char* path, bool fallback, bool existenceCounts) {
  Reset();
  bool found = false;
  if (!path) return false;

  // A bare name would be looked up beside the current folder for a version resource; ELF
  // programs have none, so the text file (relative names stay relative) is the only source.
  if (fallback) {
    std::string textPath = path;
    for (char& c : textPath)
      if (c == '\\') c = '/';
    textPath += kVersionSuffix;
    if (FILE* f = sys::Fopen(textPath.c_str(), "rt")) {
      char line[kFirstLineBuffer] = {};
      if (fgets(line, sizeof line, f)) {
        const char* field = line;
        for (int i = 0; i < kVersionParts && field; ++i) {
          part[i] = atoi(field) & 0xFFFF;
          const char* dot = strchr(field, '.');
          field = dot ? dot + 1 : nullptr;
        }
      }
      fclose(f);
    }
  }

  high = uint32_t(part[0]) << 16 | uint32_t(part[1]);
  low = uint32_t(part[2]) << 16 | uint32_t(part[3]);
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", part[0], part[1], part[2], part[3]);
  text = buffer;
  if (!found && existenceCounts && Exists(path)) found = true;
  return found;
}
