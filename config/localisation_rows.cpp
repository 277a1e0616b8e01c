#include "config/localisation_rows.h"

#include <cstring>

namespace {

const char* const kFallbackColumn = "en";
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

}  // namespace

std::vector<LocalisedText> ColumnTexts(const char* data, size_t size, const char* columnName) {
  std::vector<LocalisedText> out;
  if (!data || !columnName) return out;
  RowReader rows(data, size);
  std::vector<std::string> fields;
  if (!rows.Next(&fields)) return out;
  size_t column = fields.size();
  for (size_t i = 0; i < fields.size() && column == fields.size(); ++i)
    if (fields[i] == columnName) column = i;
  for (size_t i = 0; i < fields.size() && column == fields.size(); ++i)
    if (fields[i] == kFallbackColumn) column = i;
  if (column == fields.size()) return out;
  while (rows.Next(&fields)) {
    if (fields.size() <= column || fields[0].empty()) continue;
    std::string text = fields[column];
    if (!text.empty() && text[0] == '&') text.erase(0, 1);  // menu accelerator mark
    if (text.empty()) continue;
    out.push_back(LocalisedText{fields[0], std::move(text)});
  }
  return out;
}
