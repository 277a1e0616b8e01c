#include "config/ini_document.h"

#include <cstring>

#include "config/file_replace.h"
#include "config/text_case.h"

namespace ini {
namespace {

// Windows trims these around section names, key names and values (0x1A is the old
// end-of-file mark some editors leave behind).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

// Half-open range of offsets into a line: begin is included, end is not.
struct Span {
  size_t begin = 0, end = 0;
  size_t size() const { return end - begin; }
};

// A span of blanks only comes out empty, since the first loop runs begin up to end and the second
// then stops at once.
Span Trim(const std::string& text, Span s) {
  while (s.begin < s.end && IsBlank(text[s.begin])) ++s.begin;
  while (s.end > s.begin && IsBlank(text[s.end - 1])) --s.end;
  return s;
}

// The keys of firstBlock_ are folded this way, so every search in that map must fold its name too.
std::string Folded(const char* data, size_t size) {
  std::string folded(data, size);
  for (char& c : folded) c = static_cast<char>(FoldCase1252(static_cast<unsigned char>(c)));
  return folded;
}

// Names and values that would change the structure of the file (a line end starting a new
// line, a "]" or "=" splitting a name) are refused rather than written.
bool Writable(const std::string& s, const std::string& k, const std::string& value) {
  if (s.empty() || k.empty()) return false;
  if (s.find_first_of("\r\n]") != std::string::npos) return false;
  // A key starting with "[" could read back as a section line, and one starting with ";" as a
  // comment.
  if (k.find_first_of("\r\n=") != std::string::npos || k[0] == '[' || k[0] == ';') return false;
  // The explicit length 3 keeps the NUL in the set; without it the string would end before that
  // character.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

// The name must not be null; Lookup and Set refuse null before they call this.
std::string TrimName(const char* name) {
  std::string s(name);
  Span span = Trim(s, Span{0, s.size()});
  return s.substr(span.begin, span.size());
}

std::string ReadBackForm(const std::string& value) {
  if (value.empty()) return value;
  const bool blankEnd = IsBlank(value.front()) || IsBlank(value.back());
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return blankEnd || quoted ? "\"" + value + "\"" : value;
}

Document::Document() { Reset(); }

void Document::Reset() {
  blocks_.assign(1, Block());
  firstBlock_.clear();
  lineEnd_ = "\r\n";  // new files get CR LF
  exists_ = false;
  changed_ = false;
  mode_ = 0;
}

// The offsets index into raw, so this has to run again after any change to raw.
void Document::Classify(Line* line, bool first) {
  const std::string& text = line->raw;
  size_t end = text.size();
  // For "a=b\r\n" (5 bytes) contentEnd becomes 3; a lone "\n" gives 0.
  if (line->HasLineEnd()) {
    --end;
    if (end > 0 && text[end - 1] == '\r') --end;
  }
  line->contentEnd = end;
  line->kind = Kind::kOther;
  line->nameBegin = line->nameEnd = line->valueBegin = line->valueEnd = 0;
  Span s{0, end};
  // A UTF-8 byte-order mark is kept in the file but is no part of the first name.
  if (first && s.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) s.begin += 3;
  s = Trim(text, s);
  if (s.size() == 0) return;
  if (text[s.begin] == '[') {
    // The last "]" closes the name, so "[a]b] x" names the section "a]b" and the rest is ignored.
    // Without any "]" the line falls through and may still be a key, as "[a=b" is with the name
    // "[a".
    size_t close = s.end;
    while (close > s.begin + 1 && text[close - 1] != ']') --close;
    if (close > s.begin + 1) {
      Span name = Trim(text, Span{s.begin + 1, close - 1});
      line->kind = Kind::kSection;
      line->nameBegin = name.begin;
      line->nameEnd = name.end;
      return;
    }
  }
  if (text[s.begin] == ';') return;  // comment
  // The first "=" splits the line: "k = a=b" gives the name "k" and the value "a=b".
  const void* eq = memchr(text.data() + s.begin, '=', s.size());
  if (!eq) return;
  size_t at = static_cast<size_t>(static_cast<const char*>(eq) - text.data());
  Span name = Trim(text, Span{s.begin, at});
  Span value = Trim(text, Span{at + 1, s.end});
  line->kind = Kind::kKey;
  line->nameBegin = name.begin;
  line->nameEnd = name.end;
  line->valueBegin = value.begin;
  line->valueEnd = value.end;
}

void Document::AddLine(Line line) {
  if (line.kind == Kind::kSection) {
    blocks_.emplace_back();
    std::string key = Folded(line.raw.data() + line.nameBegin, line.nameEnd - line.nameBegin);
    firstBlock_.emplace(std::move(key), blocks_.size() - 1);  // only the first of a name counts
  }
  blocks_.back().lines.push_back(std::move(line));
}

void Document::Parse(const std::string& text) {
  Reset();
  exists_ = true;
  size_t pos = 0;
  bool styleKnown = false, first = true;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    Line line;
    line.raw.assign(text, pos, end - pos);
    if (lf != std::string::npos && !styleKnown) {
      // The first line end in the file decides the style of lines added later; testing lf > pos
      // first keeps the look-back inside this line.
      lineEnd_ = lf > pos && text[lf - 1] == '\r' ? "\r\n" : "\n";
      styleKnown = true;
    }
    Classify(&line, first);
    first = false;
    AddLine(std::move(line));
    pos = end;
  }
}

bool Document::Load(const std::string& path) {
  FileSnapshot snapshot;
  if (!ReadFileSnapshot(path, &snapshot, kMaxFileBytes)) {
    Reset();
    return false;
  }
  if (snapshot.exists) {
    Parse(snapshot.content);
    // Set after Parse, whose Reset clears the mode.
    mode_ = snapshot.mode;
  } else {
    Reset();
  }
  return true;
}

std::string Document::Text() const {
  size_t size = 0;
  for (const Block& b : blocks_)
    for (const Line& l : b.lines) size += l.raw.size();
  std::string text;
  text.reserve(size);
  for (const Block& b : blocks_)
    for (const Line& l : b.lines) text += l.raw;
  return text;
}

void Document::Reparse() {
  // Parse would mark the document as existing and unchanged with mode 0, so the three values are
  // saved and put back.
  bool exists = exists_, changed = changed_;
  unsigned mode = mode_;
  Parse(Text());
  exists_ = exists;
  changed_ = changed;
  mode_ = mode;
}

bool Document::Reclassify(size_t block, size_t index) {
  Line& line = blocks_[block].lines[index];
  Kind before = line.kind;
  // The file's first line sits in block 1 when nothing precedes the first section line; only there
  // may a byte-order mark be skipped.
  bool first = index == 0 && (block == 0 || (block == 1 && blocks_[0].lines.empty()));
  Classify(&line, first);
  return line.kind == before;
}

// The pointer leads into blocks_, so adding a section can invalidate it.
const Document::Block* Document::FindBlock(const std::string& trimmedSection) const {
  auto it = firstBlock_.find(Folded(trimmedSection.data(), trimmedSection.size()));
  return it == firstBlock_.end() ? nullptr : &blocks_[it->second];
}

bool Document::HasSection(const std::string& section) const { return FindBlock(TrimName(section.c_str())) != nullptr; }

std::vector<std::string> Document::SectionNames() const {
  std::vector<std::string> names;
  for (size_t b = 1; b < blocks_.size(); ++b) {
    const Line& header = blocks_[b].lines.front();
    names.push_back(header.raw.substr(header.nameBegin, header.nameEnd - header.nameBegin));
  }
  return names;
}

bool Document::Lookup(const char* section, const char* key, std::string* value) const {
  if (!section || !key) return false;
  const Block* block = FindBlock(TrimName(section));
  if (!block) return false;
  const std::string k = TrimName(key);
  for (const Line& line : block->lines) {
    // A line such as "=x" counts as a key line with an empty name and is never matched.
    if (line.kind != Kind::kKey || line.nameEnd == line.nameBegin) continue;
    if (!EqualsIgnoreCase(line.raw.data() + line.nameBegin, line.nameEnd - line.nameBegin, k.data(), k.size()))
      continue;
    std::string s = line.raw.substr(line.valueBegin, line.valueEnd - line.valueBegin);
    // The cut comes before the quotes are looked at, so a quoted value followed by a NUL and more
    // bytes still loses its quotes.
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    // As the Windows reader does, one pair of matching enclosing quotes is dropped.
    if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
    value->swap(s);
    return true;
  }
  return false;
}

bool Document::Set(const char* section, const char* key, const std::string& value) {
  if (!section || !key) return false;
  const std::string s = TrimName(section), k = TrimName(key);
  // Checked before anything is touched, so a refusal leaves the document and changed_ as they
  // were.
  if (!Writable(s, k, value)) return false;
  changed_ = true;
  bool placed = true;
  auto it = firstBlock_.find(Folded(s.data(), s.size()));
  if (it != firstBlock_.end()) {
    const size_t b = it->second;
    std::vector<Line>& lines = blocks_[b].lines;
    size_t keyLine = 0, lastKey = 0;  // 0: the section line itself
    for (size_t i = 1; i < lines.size(); ++i) {
      const Line& line = lines[i];
      if (line.kind != Kind::kKey) continue;
      // A new key goes after the last key line, ahead of trailing comments and empty lines, or
      // right below the section line when there are no keys.
      lastKey = i;
      // The first match is kept, the same one Lookup reads.
      if (keyLine == 0 && line.nameEnd > line.nameBegin &&
          EqualsIgnoreCase(line.raw.data() + line.nameBegin, line.nameEnd - line.nameBegin, k.data(), k.size()))
        keyLine = i;
    }
    if (keyLine > 0) {
      // Setting "new" turns "  Key = old\r\n" into "  Key=new\r\n".
      Line& line = lines[keyLine];
      // The indentation and the key's own spelling stay; the rest of the line is rewritten.
      line.raw.replace(line.nameEnd, line.contentEnd - line.nameEnd, "=" + value);
      placed = Reclassify(b, keyLine);
    } else {
      Line entry;
      entry.raw = k + "=" + value;
      entry.kind = Kind::kKey;
      // The new entry then ends without a line end in its turn: "a=1" becomes "a=1", a line end,
      // and "b=2".
      if (!lines[lastKey].HasLineEnd()) {  // last line of a file without a final line end
        lines[lastKey].raw += lineEnd_;
        placed = Reclassify(b, lastKey);
      } else {
        entry.raw += lineEnd_;
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey) + 1, std::move(entry));
      // The entry has no offsets until this call; Lookup would take its name as empty and skip it.
      placed = Reclassify(b, lastKey + 1) && placed;
    }
  } else {
    // Block 0 may hold no lines; reaching 0 here means the whole document is empty.
    size_t lastBlock = blocks_.size();
    while (lastBlock > 0 && blocks_[lastBlock - 1].lines.empty()) --lastBlock;
    const bool empty = lastBlock == 0;
    if (!empty) {
      const size_t b = lastBlock - 1, i = blocks_[b].lines.size() - 1;
      // Without this the new section line would be glued to the last line of the file.
      if (!blocks_[b].lines[i].HasLineEnd()) {
        blocks_[b].lines[i].raw += lineEnd_;
        placed = Reclassify(b, i);
      }
    }
    Line header, entry;
    header.raw = "[" + s + "]" + lineEnd_;
    entry.raw = k + "=" + value + lineEnd_;
    // AddLine relies on the kind and name offsets, so both lines are classified first. In an empty
    // document the header becomes the file's first line.
    Classify(&header, empty);
    Classify(&entry, false);
    placed = placed && header.kind == Kind::kSection && entry.kind == Kind::kKey;
    // The header goes first because it opens the block that receives the entry; an empty document
    // given a, k and 1 becomes "[a]\r\nk=1\r\n".
    AddLine(std::move(header));
    AddLine(std::move(entry));
  }
  // A changed line that would now read differently in a fresh parse is placed by one.
  if (!placed) Reparse();
  return true;
}

}  // namespace ini
