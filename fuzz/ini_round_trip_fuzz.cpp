// The INI engine on an arbitrary file: a read never fails, a write either leaves the file
// byte for byte as it was or stores exactly the value (as a read returns it), keeps every
// other setting, and writing the same value again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/ini_engine.h"
#include "config/text_case.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

namespace {

constexpr size_t kMaxValue = 4095;  // what a read returns at most

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// What a read of a stored value gives: blanks trimmed, one pair of enclosing quotes dropped.
std::string AsRead(const std::string& value) {
  std::string s = Trimmed(value);
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
  if (s.size() > kMaxValue) s.resize(kMaxValue);
  return s;
}

bool SameName(const std::string& a, const std::string& b) {
  std::string x = Trimmed(a), y = Trimmed(b);
  return EqualsIgnoreCase(x.data(), x.size(), y.data(), y.size());
}

std::string ReadAll(const std::string& path) {
  std::string content;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) content.append(block, n);
    fclose(f);
  }
  return content;
}

void WriteAll(const std::string& path, const std::string& content) {
  FILE* f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "scratch file can be written");
  FUZZ_CHECK(fwrite(content.data(), 1, content.size(), f) == content.size(), "scratch file written");
  fclose(f);
}

// Names come without NUL bytes: the engine takes them as C strings.
std::string Name(FuzzedDataProvider& in) {
  std::string s = in.ConsumeRandomLengthString(48);
  return s.substr(0, s.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzHome::Get().Scratch("fuzz.ini");
  FuzzedDataProvider in(data, size);
  const bool privateFile = in.ConsumeBool();
  const bool fileExists = in.ConsumeBool();
  const std::string section = Name(in), key = Name(in), otherSection = Name(in), otherKey = Name(in);
  const std::string value = in.ConsumeRandomLengthString(256);
  const std::string original = in.ConsumeRemainingBytesAsString();

  remove(path.c_str());
  if (fileExists) WriteAll(path, original);
  const std::string before = fileExists ? original : std::string();
  const std::string absent = "\x01" "absent";
  const std::string otherBefore = ini::ReadString(path, otherSection.c_str(), otherKey.c_str(), absent);
  (void)ini::ReadInt(path, section.c_str(), key.c_str(), -7);

  const bool written = ini::WriteString(path, section.c_str(), key.c_str(), value, privateFile);
  const std::string after = ReadAll(path);
  if (!written) {
    FUZZ_CHECK(after == before, "a refused write leaves the file as it was");
    return 0;
  }

  FUZZ_CHECK(ini::ReadString(path, section.c_str(), key.c_str(), absent) == AsRead(value),
             "a read returns the value just written");
  if (!(SameName(section, otherSection) && SameName(key, otherKey)))
    FUZZ_CHECK(ini::ReadString(path, otherSection.c_str(), otherKey.c_str(), absent) == otherBefore,
               "a write keeps every other setting");
  struct stat st {};
  FUZZ_CHECK(stat(path.c_str(), &st) == 0, "the written file exists");
  if (privateFile) FUZZ_CHECK((st.st_mode & 0777) == 0600, "a private file ends with mode 0600");

  FUZZ_CHECK(ini::WriteString(path, section.c_str(), key.c_str(), value, privateFile),
             "the same write succeeds again");
  FUZZ_CHECK(ReadAll(path) == after, "writing the same value again changes nothing");
  return 0;
}
