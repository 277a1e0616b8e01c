// Fills the placeholders of an SVG source. "{name}" is the value of name; numeric values
// also take one operation with a whole number, "{width-6}", "{width/2}", "{height+1}". A
// value that starts with "IDS_" (letter case ignored, like the key) is that key's text in the build's column of the
// localisation table, turned from Windows-1252 into UTF-8 and escaped for XML.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/localisation_rows.h"

// False with a message for a placeholder without a value, a text missing from the table,
// or arithmetic on a value that is not a number.
bool FillSvgTemplate(const std::string& svg, const std::vector<std::pair<std::string, std::string>>& values,
                     const std::vector<LocalisedText>& table, std::string* out, std::string* error);
