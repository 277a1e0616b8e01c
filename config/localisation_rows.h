// The texts of one column of the ";"-separated localisation table, read from the table's
// bytes. Used by LocalisationTable and by the build's skin generator (button captions), so
// it needs nothing of the program around it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LocalisedText {
  std::string key, text;
};

// The rows of the first header field equal to column (letter case included), else of the
// column "en"; none when neither exists. Rows whose key or text is empty are left out; one
// leading "&" of a text is removed. Texts keep the table's Windows-1252 bytes.
std::vector<LocalisedText> ColumnTexts(const char* data, size_t size, const char* column);
