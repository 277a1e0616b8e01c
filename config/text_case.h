// Letter-case folding of 8-bit Windows-1252 text, as the settings and localisation lookups
// compare names: ASCII letters and the accented letters of Windows-1252 fold together.
#pragma once

#include <cstddef>
#include <string>

unsigned char FoldCase1252(unsigned char c);
bool EqualsIgnoreCase(const char* a, size_t aLength, const char* b, size_t bLength);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
