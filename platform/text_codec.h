// Windows-1252 <-> UTF-8 at the boundary of the window system: texts stay Windows-1252
// inside the program; FLTK draws and edits UTF-8.
#pragma once

#include <string>

// Bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become "?".
std::string Cp1252ToUtf8(const std::string& text);
// A character without a Windows-1252 form, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(const std::string& text);
