/*
 * Reads the INI file into lines, finds or appends the section, replaces or inserts each key within
 * its range, and writes the result to a temporary file that is renamed over the original. A file
 * that cannot be opened counts as empty, so the result then holds just the new section.
 */
#include "ini_update.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text_util.h"

namespace {

bool IsSectionLine(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool IsKeyLine(const std::string& line, const std::string& key) {
  size_t eq = line.find('=');
  // The "=" test comes first, so the trimmed line has at least one character to index.
  return eq != std::string::npos && Trim(line)[0] != ';' && EqualsNoCase(Trim(line.substr(0, eq)), key);
}

}  // namespace

bool UpdateIniSection(const std::string& path, const std::string& section, const IniValues& values,
                      std::string* error) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  // Find the section: its header line and the line after its last non-empty line.
  size_t header = lines.size(), end = lines.size();
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsSectionLine(lines[i], &name)) continue;
    // While header equals lines.size() the section is not found yet; afterwards the next section
    // line, whatever its name, ends the range.
    if (header == lines.size()) {
      if (EqualsNoCase(name, section)) header = i;
    } else {
      end = i;
      break;
    }
  }
  if (header == lines.size()) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    header = lines.size() - 1;
    end = lines.size();
  }
  for (const auto& [key, value] : values) {
    bool replaced = false;
    for (size_t i = header + 1; i < end; ++i) {
      if (IsKeyLine(lines[i], key)) {
        lines[i] = key + "=" + value;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    // New keys go above the blank lines that close the section. With "[a]", "x=1", "", "[b]" end
    // is 3, and the key goes in at index 2.
    size_t at = end;
    while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + long(at), key + "=" + value);
    ++end;
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";

  // Staying in the target's folder keeps the rename within one file system.
  std::string temp = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first makes buffered write errors show in the stream state tested next.
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      *error = "cannot write " + temp;
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    *error = "cannot replace " + path;
    return false;
  }
  return true;
}
