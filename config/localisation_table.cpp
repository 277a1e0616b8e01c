/*
 * Holds the display texts of one column in memory and finds them by key. Load sets the column,
 * empties the table and passes the bytes of a resource or a file to the parser; lookups then
 * search the entries in table order.
 */
#include "config/localisation_table.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "config/file_replace.h"
#include "config/folder_layout.h"
#include "config/localisation_rows.h"
#include "config/text_case.h"
#include "platform/resource.h"

namespace {

const char* const kResourceType = "CSV";
const char* const kShowKeysColumn = "devcod";  // every lookup shows its key instead of a text

void CopyField(char* target, size_t size, const std::string& value) {
  snprintf(target, size, "%s", value.c_str());
}

}  // namespace

void LocalisationTable::Load(const char* baseName, const char* columnName, bool useResource, int resourceId) {
  if (!columnName) columnName = "";
  if (!baseName) baseName = "";
  // Refused before anything changes, so the former column and texts stay: 126 characters pass, 127
  // do not.
  if (strlen(columnName) >= sizeof columnName_ - 1) return;
  CopyField(columnName_, sizeof columnName_, columnName);
  CopyField(filePath_, sizeof filePath_, Layout().AppRoot + "localisation/" + baseName + ".csv");
  Clear();
  if (useResource && resourceId != 0) {
    // Parsed where it lies: a copy through a file in the shared temporary folder could be
    // replaced or read by another user between writing and reading.
    ResourceBytes bytes = FindResource(kResourceType, resourceId);
    if (bytes) LoadFromBytes(reinterpret_cast<const char*>(bytes.data), bytes.size);
    // A resource that is not found leaves the table empty; the file is not tried instead.
    return;
  }
  FileSnapshot file;
  if (ReadFileSnapshot(filePath_, &file) && file.exists)
    LoadFromBytes(file.content.data(), file.content.size());
}

void LocalisationTable::LoadFromBytes(const char* data, size_t size) {
  Clear();
  for (LocalisedText& row : ColumnTexts(data, size, columnName_))
    entries_.push_back(Entry{std::move(row.key), std::move(row.text)});
}

// The first entry wins when a key occurs twice. The pointer refers to the entry's own text, so it
// holds only until the table is next filled or cleared.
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
