// Display texts by IDS_ key for the configured column of the ";"-separated localisation
// table carried as resource CSV 110. A missing text is the empty string.
#pragma once

#include <string>
#include <vector>

class LocalisationTable {
 public:
  // Fills the table. With useResource, the CSV resource resourceId is parsed in memory;
  // without, the file AppRoot + "localisation/" + baseName + ".csv" is read when it exists.
  void Load(const char* baseName, const char* columnName, bool useResource, int resourceId);
  // Parses table bytes directly (used by Load and by tests).
  void LoadFromBytes(const char* data, size_t size);
  const char* Lookup(const char* key) const;  // never null
  void Clear();
  size_t Count() const { return entries_.size(); }
  const char* ColumnName() const { return columnName_; }
  const char* FilePath() const { return filePath_; }  // the table file under "localisation/"

 private:
  struct Entry {
    std::string key, text;
  };
  char filePath_[260] = {};
  char columnName_[128] = {};
  std::vector<Entry> entries_;
};

LocalisationTable& TheLocalisationTable();
// Lookup in the process-wide table.
inline const char* Tr(const char* key) { return TheLocalisationTable().Lookup(key); }
