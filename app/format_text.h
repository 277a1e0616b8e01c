// printf-style formatting of localisation texts. The texts come from a table, so their
// conversions are checked against the arguments the caller passes before anything is
// formatted: a text whose conversions do not match is shown as it is.
#pragma once

#include <string>

// Result size of a formatted text, like the program's other fixed text fields.
inline constexpr size_t kFormattedTextSize = 1024;

// signature lists the argument kinds in order: 'd' an int, 's' a text. The format may use
// fewer arguments than given (leading ones), never more or others; "%%" is a percent sign.
bool FormatMatches(const char* format, const char* signature);

std::string FormatText(const char* format, int a);
std::string FormatText(const char* format, const char* a);
std::string FormatText(const char* format, int a, const char* b);
std::string FormatText(const char* format, int a, int b, int c);
