// The private-profile reader and writer: section and key names compared ignoring case,
// missing file/section/key gives the default, a write creates what is missing and keeps
// every other line untouched, and replaces the file atomically (temporary file + rename).
// Files above ini::kMaxFileBytes read as absent and are never replaced, and no write makes
// a file larger than that.
#pragma once

#include <string>

#include "config/ini_document.h"

namespace ini {

// Returns the value (at most maxLength characters) or the default when absent.
std::string ReadString(const std::string& path, const char* section, const char* key,
                       const std::string& defaultValue, size_t maxLength = 4095);
// Optional sign and leading decimal digits of the value; the default when absent.
int ReadInt(const std::string& path, const char* section, const char* key, int defaultValue);
// The same reads on a document already in memory.
std::string ReadString(const Document& doc, const char* section, const char* key, const std::string& defaultValue,
                       size_t maxLength = 4095);
int ReadInt(const Document& doc, const char* section, const char* key, int defaultValue);
// Creates file, section and key as needed. New files get CR LF line ends; a file written
// with privateFile set always ends with mode 0600, others keep their mode. Returns false
// when the file could not be replaced (the old file is then left as it was), and refuses
// names and values that would add or split lines (line ends, NUL, "]" in a section name,
// "=" in a key name).
bool WriteString(const std::string& path, const char* section, const char* key, const std::string& value,
                 bool privateFile = false);
// Writes a loaded document back over path with one atomic replace (the file's bytes are
// those the same changes made one WriteString at a time would give).
bool Save(const std::string& path, const Document& doc, bool privateFile = false);

}  // namespace ini
