// One settings file held in memory: read and changed with the private-profile rules, then
// written back whole. Changing a key here gives exactly the bytes that loading the file,
// changing that one key and writing it back would give, so any number of changes cost one
// load and one replace.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace ini {

// Settings files above this size are not read: treated as unreadable, never replaced.
constexpr size_t kMaxFileBytes = 4u << 20;

class Document {
 public:
  Document();

  // Loads the file; a missing file is an empty document. False (and an empty document that
  // must not be written back) when the file exists but cannot be read as a regular file of
  // at most kMaxFileBytes.
  bool Load(const std::string& path);
  // Parses text as the content of an existing file.
  void Parse(const std::string& text);

  bool Exists() const { return exists_; }
  unsigned Mode() const { return mode_; }
  // True once a Set has been applied.
  bool Changed() const { return changed_; }

  // The stored value (one pair of enclosing quotes dropped, cut at a NUL byte); false when
  // the section or the key is absent. Only the first section of a name counts.
  bool Lookup(const char* section, const char* key, std::string* value) const;
  bool HasSection(const std::string& section) const;
  // Trimmed names of every section line, in file order (repeated names included).
  std::vector<std::string> SectionNames() const;

  // Creates the section and the key as needed; refuses (false, nothing changed) names and
  // values that would add or split lines.
  bool Set(const char* section, const char* key, const std::string& value);

  std::string Text() const;

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string raw;  // the whole line with its line end
    Kind kind = Kind::kOther;
    size_t nameBegin = 0, nameEnd = 0;
    size_t valueBegin = 0, valueEnd = 0;
    size_t contentEnd = 0;  // where the line end starts
    bool HasLineEnd() const { return !raw.empty() && raw.back() == '\n'; }
  };
  // The lines before the first section line, then one block per section line with the
  // lines up to the next one.
  struct Block {
    std::vector<Line> lines;
  };

  static void Classify(Line* line, bool first);
  void Reset();
  void AddLine(Line line);
  // Re-reads one changed line; false when it no longer keeps its kind, which only a full
  // parse can place.
  bool Reclassify(size_t block, size_t index);
  const Block* FindBlock(const std::string& trimmedSection) const;
  void Reparse();

  std::vector<Block> blocks_;
  std::unordered_map<std::string, size_t> firstBlock_;  // folded section name -> block
  std::string lineEnd_;
  bool exists_ = false;
  bool changed_ = false;
  unsigned mode_ = 0;
};

// The requested name, trimmed the way the names in a file are.
std::string TrimName(const char* name);
// What to store for a value to read back exactly: a value with a blank at an end, or in a
// pair of enclosing quotes, goes inside one more pair of double quotes (the reader trims
// blanks, then drops one pair); any other value as it is.
std::string ReadBackForm(const std::string& value);

}  // namespace ini
