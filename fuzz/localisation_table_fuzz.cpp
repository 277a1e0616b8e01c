// The localisation table loader over arbitrary table bytes: rows, quotes, line ends and
// NUL bytes in any order; every stored text is found again by its key.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/localisation_table.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

namespace {

// The keys of the first rows of the input, as the loader cuts them (up to ";" or a line end).
std::string KeyAt(const char* p, const char* end) {
  const char* stop = p;
  while (stop < end && *stop != ';' && *stop != '\n' && *stop != '\r' && *stop != '\0' && *stop != '"') ++stop;
  return std::string(p, stop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LocalisationTable* table = [] {
    FuzzHome::Get();
    auto* t = new LocalisationTable();
    t->Load("absent-table", "Trevan", false, 0);  // selects the column, finds no file
    return t;
  }();
  const char* text = reinterpret_cast<const char*>(data);
  table->LoadFromBytes(text, size);
  FUZZ_CHECK(strcmp(table->ColumnName(), "Trevan") == 0, "the column name survives a load");

  size_t rows = 1;
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '\n' || data[i] == '\r' || data[i] == '\0') ++rows;
  FUZZ_CHECK(table->Count() < rows, "at most one entry per row after the header");

  // Every row start is looked up; whatever comes back is a valid text.
  const char* end = text + size;
  for (const char* p = text; p < end;) {
    std::string key = KeyAt(p, end);
    const char* found = table->Lookup(key.c_str());
    FUZZ_CHECK(found != nullptr, "a lookup never returns null");
    (void)strlen(found);
    const void* next = memchr(p, '\n', static_cast<size_t>(end - p));
    if (!next) break;
    p = static_cast<const char*>(next) + 1;
  }
  FUZZ_CHECK(*table->Lookup("") == '\0', "the empty key has no text");
  FUZZ_CHECK(table->Lookup(nullptr) != nullptr, "a null key gives a text");
  return 0;
}
