/*
 * Parses the skin list line by line into SkinImage entries. Each line is split at white space, its
 * four fixed words are checked, and the remaining words become either the shape file or
 * placeholder values. The first bad line ends the parse, and entries read before it stay in the
 * caller's vector.
 */
#include "tools/skin_build/skin_list.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr int kMaxSide = 4096;

// Refusing a leading dot rules out ".." and keeps outputs apart from the renderer's scratch files,
// which main names "." plus the output.
bool IsFileName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return false;
  return true;
}

bool ParseSide(const std::string& word, int* side) {
  char* end = nullptr;
  // "12px" fails because parsing stops at "p"; a number too big for long comes back as LONG_MAX
  // and fails the upper bound.
  long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < 1 || value > kMaxSide) return false;
  *side = static_cast<int>(value);
  return true;
}

}  // namespace

bool ReadSkinList(const std::string& text, std::vector<SkinImage>* images, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    SkinImage entry;
    entry.line = number;
    if (w.size() < 4 || !IsFileName(w[0]) || !IsFileName(w[1]) || !ParseSide(w[2], &entry.width) ||
        !ParseSide(w[3], &entry.height)) {
      *error = where + "expected OUTPUT SOURCE WIDTH HEIGHT [NAME=VALUE]...";
      return false;
    }
    entry.output = w[0];
    entry.source = w[1];
    for (size_t i = 4; i < w.size(); ++i) {
      size_t eq = w[i].find('=');
      if (eq == 0 || eq == std::string::npos) {
        *error = where + "\"" + w[i] + "\" is not NAME=VALUE";
        return false;
      }
      // Splits at the first "=", so "a=b=c" gives a the value "b=c".
      std::string name = w[i].substr(0, eq), value = w[i].substr(eq + 1);
      if (name == "shape") {
        if (!IsFileName(value)) {
          *error = where + "shape= needs a file name";
          return false;
        }
        entry.shape = value;
      } else {
        entry.values.emplace_back(name, value);
      }
    }
    images->push_back(std::move(entry));
  }
  return true;
}
