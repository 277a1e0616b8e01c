// Small text helpers shared by the stand-in's parsers and replies.
#pragma once

#include <string>
#include <vector>

bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWith(const std::string& text, const std::string& prefix);
std::string Trim(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);

// "%XX" sequences become bytes; with plusIsSpace, "+" becomes a blank (form encoding).
// A "%" not followed by two hexadecimal digits stays as it is.
std::string PercentDecode(const std::string& text, bool plusIsSpace);

// Lower-case hexadecimal text of bytes.
std::string HexOf(const std::string& bytes);
// MD5 of bytes: raw 16 bytes, or as lower-case hexadecimal text.
std::string Md5Raw(const std::string& bytes);
std::string Md5HexOf(const std::string& bytes);

// Decimal integer with optional sign; false for anything else or out of range.
bool ParseInt(const std::string& text, long long* value);

// One log-safe line: control bytes, DEL, bytes from 0x80, tab and backslash as \xHH.
std::string EscapeForLog(const std::string& text);
