#include "config/localisation_table.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "config/file_replace.h"
#include "config/folder_layout.h"
#include "config/text_case.h"
#include "platform/resource.h"

namespace {

const char* const kResourceType = "CSV";
const char* const kFallbackColumn = "en";
const char* const kShowKeysColumn = "devcod";  // every lookup shows its key instead of a text
constexpr char kSeparator = ';';
constexpr char kQuote = '"';

// Splits the table into rows and fields. A row ends at LF, CR, CR LF, a NUL byte or the end
// of the data; a line end inside quotes still ends the row.
class RowReader {
 public:
  RowReader(const char* data, size_t size) : p_(data), end_(data + size) {}

  bool Next(std::vector<std::string>* fields) {
    fields->clear();
    if (p_ >= end_) return false;
    std::string field;
    bool quoted = false;
    bool atFieldStart = true;
    while (p_ < end_) {
      char c = *p_++;
      if (c == '\n' || c == '\0') break;
      if (c == '\r') {
        if (p_ < end_ && *p_ == '\n') ++p_;
        break;
      }
      if (quoted) {
        if (c != kQuote) {
          field += c;
        } else if (p_ < end_ && *p_ == kQuote) {
          field += kQuote;  // a doubled quote stands for one
          ++p_;
        } else {
          quoted = false;  // what follows up to the next ";" still belongs to this field
        }
      } else if (c == kSeparator) {
        fields->push_back(std::move(field));
        field.clear();
        atFieldStart = true;
        continue;
      } else if (c == kQuote && atFieldStart) {
        quoted = true;
      } else {
        field += c;
      }
      atFieldStart = false;
    }
    fields->push_back(std::move(field));
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

void CopyField(char* target, size_t size, const std::string& value) {
  snprintf(target, size, "%s", value.c_str());
}

}  // namespace

void LocalisationTable::Load(const char* baseName, const char* columnName, bool useResource, int resourceId) {
  if (!columnName) columnName = "";
  if (!baseName) baseName = "";
  if (strlen(columnName) >= sizeof columnName_ - 1) return;
  CopyField(columnName_, sizeof columnName_, columnName);
  CopyField(filePath_, sizeof filePath_, Layout().AppRoot + "localisation/" + baseName + ".csv");
  Clear();
  if (useResource && resourceId != 0) {
    // Parsed where it lies: a copy through a file in the shared temporary folder could be
    // replaced or read by another user between writing and reading.
    ResourceBytes bytes = FindResource(kResourceType, resourceId);
    if (bytes) LoadFromBytes(reinterpret_cast<const char*>(bytes.data), bytes.size);
    return;
  }
  FileSnapshot file;
  if (ReadFileSnapshot(filePath_, &file) && file.exists)
    LoadFromBytes(file.content.data(), file.content.size());
}

void LocalisationTable::LoadFromBytes(const char* data, size_t size) {
  Clear();
  if (!data) return;
  RowReader rows(data, size);
  std::vector<std::string> fields;
  if (!rows.Next(&fields)) return;
  size_t column = fields.size();
  for (size_t i = 0; i < fields.size() && column == fields.size(); ++i)
    if (fields[i] == columnName_) column = i;
  for (size_t i = 0; i < fields.size() && column == fields.size(); ++i)
    if (fields[i] == kFallbackColumn) column = i;
  if (column == fields.size()) return;
  while (rows.Next(&fields)) {
    if (fields.size() <= column || fields[0].empty()) continue;
    std::string text = fields[column];
    if (!text.empty() && text[0] == '&') text.erase(0, 1);  // menu accelerator mark
    if (text.empty()) continue;
    entries_.push_back(Entry{fields[0], std::move(text)});
  }
}

const char* LocalisationTable::Lookup(const char* key) const {
  if (strcasecmp(columnName_, kShowKeysColumn) == 0) return key ? key : "";
  if (!key || !*key) return "";
  const size_t length = strlen(key);
  for (const Entry& e : entries_)
    if (EqualsIgnoreCase(e.key.data(), e.key.size(), key, length)) return e.text.c_str();
  return "";
}

void LocalisationTable::Clear() { entries_.clear(); }

LocalisationTable& TheLocalisationTable() {
  static LocalisationTable table;
  return table;
}
