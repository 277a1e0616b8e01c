#include "config/ini_engine.h"

#include <cstring>
#include <vector>

#include "config/file_replace.h"
#include "config/text_case.h"

namespace ini {
namespace {

// Windows trims these around section names, key names and values (0x1A is the old
// end-of-file mark some editors leave behind).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

struct Span {
  size_t begin = 0, end = 0;
  size_t size() const { return end - begin; }
};

Span Trim(const std::string& text, Span s) {
  while (s.begin < s.end && IsBlank(text[s.begin])) ++s.begin;
  while (s.end > s.begin && IsBlank(text[s.end - 1])) --s.end;
  return s;
}

enum class LineKind { kOther, kSection, kKey };

struct Line {
  size_t begin = 0;       // first byte of the line
  size_t contentEnd = 0;  // where the line end starts
  size_t end = 0;         // one past the line end
  LineKind kind = LineKind::kOther;
  Span name;   // section or key name, trimmed
  Span value;  // key value, trimmed
};

struct Document {
  std::string text;
  std::vector<Line> lines;
  std::string lineEnd = "\r\n";  // style of the file; new files get CR LF
};

void Classify(const std::string& text, Line* line, bool first) {
  Span s{line->begin, line->contentEnd};
  // A UTF-8 byte-order mark is kept in the file but is no part of the first name.
  if (first && s.size() >= 3 && text.compare(s.begin, 3, "\xEF\xBB\xBF") == 0) s.begin += 3;
  s = Trim(text, s);
  if (s.size() == 0) return;
  if (text[s.begin] == '[') {
    size_t close = s.end;
    while (close > s.begin + 1 && text[close - 1] != ']') --close;
    if (close > s.begin + 1) {
      line->kind = LineKind::kSection;
      line->name = Trim(text, Span{s.begin + 1, close - 1});
      return;
    }
  }
  if (text[s.begin] == ';') return;  // comment
  const void* eq = memchr(text.data() + s.begin, '=', s.size());
  if (!eq) return;
  size_t at = static_cast<size_t>(static_cast<const char*>(eq) - text.data());
  line->kind = LineKind::kKey;
  line->name = Trim(text, Span{s.begin, at});
  line->value = Trim(text, Span{at + 1, s.end});
}

void Parse(Document* doc) {
  const std::string& text = doc->text;
  size_t pos = 0;
  bool styleKnown = false;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) {
      line.contentEnd = line.end = text.size();
    } else {
      bool crlf = lf > pos && text[lf - 1] == '\r';
      line.contentEnd = crlf ? lf - 1 : lf;
      line.end = lf + 1;
      if (!styleKnown) doc->lineEnd = crlf ? "\r\n" : "\n";
      styleKnown = true;
    }
    Classify(text, &line, doc->lines.empty());
    doc->lines.push_back(line);
    pos = line.end;
  }
}

// The requested name, trimmed the way the names in the file are.
std::string TrimName(const char* name) {
  std::string s(name);
  Span span = Trim(s, Span{0, s.size()});
  return s.substr(span.begin, span.size());
}

struct Location {
  int sectionLine = -1;
  int keyLine = -1;
  int lastKeyLine = -1;  // last key of the section: new keys go after it
};

// Only the first section of a name is searched, and the first key of a name in it.
Location Find(const Document& doc, const std::string& section, const std::string& key) {
  Location at;
  const std::string& text = doc.text;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const Line& line = doc.lines[i];
    if (line.kind == LineKind::kSection) {
      if (at.sectionLine >= 0) break;
      if (EqualsIgnoreCase(text.data() + line.name.begin, line.name.size(), section.data(), section.size()))
        at.sectionLine = static_cast<int>(i);
    } else if (line.kind == LineKind::kKey && at.sectionLine >= 0) {
      at.lastKeyLine = static_cast<int>(i);
      if (at.keyLine < 0 && line.name.size() > 0 &&
          EqualsIgnoreCase(text.data() + line.name.begin, line.name.size(), key.data(), key.size()))
        at.keyLine = static_cast<int>(i);
    }
  }
  return at;
}

bool Load(const std::string& path, Document* doc, FileSnapshot* snapshot) {
  if (!ReadFileSnapshot(path, snapshot)) return false;
  doc->text.swap(snapshot->content);
  Parse(doc);
  return true;
}

// True when the stored value was found; value is then what a read returns.
bool Lookup(const std::string& path, const char* section, const char* key, std::string* value) {
  if (!section || !key) return false;
  Document doc;
  FileSnapshot snapshot;
  if (!Load(path, &doc, &snapshot) || !snapshot.exists) return false;
  Location at = Find(doc, TrimName(section), TrimName(key));
  if (at.keyLine < 0) return false;
  const Span& v = doc.lines[static_cast<size_t>(at.keyLine)].value;
  std::string s = doc.text.substr(v.begin, v.size());
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  // As the Windows reader does, one pair of matching enclosing quotes is dropped.
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
  value->swap(s);
  return true;
}

// Names and values that would change the structure of the file (a line end starting a new
// line, a "]" or "=" splitting a name) are refused rather than written.
bool Writable(const char* section, const char* key, const std::string& value) {
  if (!section || !key) return false;
  std::string s = TrimName(section), k = TrimName(key);
  if (s.empty() || k.empty()) return false;
  if (s.find_first_of("\r\n]") != std::string::npos) return false;
  if (k.find_first_of("\r\n=") != std::string::npos || k[0] == '[' || k[0] == ';') return false;
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

std::string ReadString(const std::string& path, const char* section, const char* key,
                       const std::string& defaultValue, size_t maxLength) {
  std::string value;
  if (!Lookup(path, section, key, &value)) value = defaultValue;
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

int ReadInt(const std::string& path, const char* section, const char* key, int defaultValue) {
  std::string value;
  if (!Lookup(path, section, key, &value) || value.empty()) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (value[0] == '-' || value[0] == '+') negative = value[i++] == '-';
  // Unsigned arithmetic wraps like the Windows reader instead of overflowing.
  unsigned result = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    result = result * 10u + static_cast<unsigned>(value[i] - '0');
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

bool WriteString(const std::string& path, const char* section, const char* key, const std::string& value,
                 bool privateFile) {
  if (!Writable(section, key, value)) return false;
  Document doc;
  FileSnapshot snapshot;
  // A file that exists but cannot be read is never replaced: its content would be lost.
  if (!Load(path, &doc, &snapshot)) return false;
  const std::string s = TrimName(section), k = TrimName(key);
  Location at = Find(doc, s, k);
  std::string& text = doc.text;
  const std::string& eol = doc.lineEnd;
  if (at.keyLine >= 0) {
    const Line& line = doc.lines[static_cast<size_t>(at.keyLine)];
    // The indentation and the key's own spelling stay; the rest of the line is rewritten.
    text.replace(line.name.end, line.contentEnd - line.name.end, "=" + value);
  } else if (at.sectionLine >= 0) {
    const Line& line = doc.lines[static_cast<size_t>(at.lastKeyLine >= 0 ? at.lastKeyLine : at.sectionLine)];
    std::string entry = k + "=" + value;
    if (line.end == line.contentEnd)  // last line of a file without a final line end
      text.insert(line.end, eol + entry);
    else
      text.insert(line.end, entry + eol);
  } else {
    if (!text.empty() && text.back() != '\n') text += eol;
    text += "[" + s + "]" + eol + k + "=" + value + eol;
  }
  unsigned mode = snapshot.exists ? snapshot.mode : DefaultNewFileMode();
  // Credentials are never left readable by others, whatever mode the file had.
  if (privateFile) mode = 0600;
  return ReplaceFileAtomically(path, text, mode);
}

}  // namespace ini
