// The reply format shared by the service requests: CR LF lines, then key-value lines cut
// at the first colon.
#pragma once

#include <cstdint>
#include <string>

// The next line of a reply body of length bytes at buffer (followed by one zero byte):
// the CR LF ending it is overwritten with zeros. A line that would start in the last two
// bytes of the body is never returned, so a body of two bytes or less has no line; a
// final line without CR LF is returned up to the zero byte after the body. A lone CR or LF
// does not end a line. Null when no line is left.
char* NextReplyLine(char* buffer, int32_t length, char** cursor, char** currentLine);

struct KeyValue {
  std::string key;
  std::string value;
};

// White space removed at both ends; the key is the text before the first colon (trailing
// white space removed), the value the text after it (leading white space removed). No
// colon, or a colon in first place: the whole line is the key and the value is empty.
KeyValue SplitKeyValue(const char* line);

// A value read as a number: leading white space, an optional sign, the leading digits;
// 0 when there are none.
int ReplyNumber(const std::string& value);
