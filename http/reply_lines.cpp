#include "http/reply_lines.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

bool AtLineEnd(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

char* NextReplyLine(char* buffer, int32_t length, char** cursor, char** currentLine) {
  char* c = *cursor;
  if (!buffer || !c) return nullptr;
  // The last two bytes of the body never start a line (the tail rule).
  if (c - buffer >= static_cast<long>(length) - 2) return nullptr;
  *currentLine = c;
  if (AtLineEnd(c)) {
    c[0] = c[1] = '\0';
    *cursor = c + 2;
    return *currentLine;
  }
  for (;;) {
    ++c;
    if (AtLineEnd(c)) {
      // c is at most two bytes before the end, so c[1] is still inside the body.
      c[0] = c[1] = '\0';
      *cursor = c + 2;
      return *currentLine;
    }
    if (c - buffer >= static_cast<long>(length) - 2) {
      // The last line, ended by the zero byte after the body; the cursor stays here so
      // the next call finds no line.
      *cursor = c;
      return *currentLine;
    }
  }
}

KeyValue SplitKeyValue(const char* line) {
  KeyValue kv;
  if (!line) return kv;
  const char* begin = line;
  const char* end = line + strlen(line);
  while (begin < end && IsSpace(*begin)) ++begin;
  while (end > begin && IsSpace(end[-1])) --end;
  const char* colon = static_cast<const char*>(memchr(begin, ':', static_cast<size_t>(end - begin)));
  if (!colon || colon == begin) {
    kv.key.assign(begin, end);
    return kv;
  }
  const char* keyEnd = colon;
  while (keyEnd > begin && IsSpace(keyEnd[-1])) --keyEnd;
  const char* valueBegin = colon + 1;
  while (valueBegin < end && IsSpace(*valueBegin)) ++valueBegin;
  kv.key.assign(begin, keyEnd);
  kv.value.assign(valueBegin, end);
  return kv;
}

int ReplyNumber(const std::string& value) {
  const char* p = value.c_str();
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long n = 0;
  // Values come from the network: an overlong number stops growing instead of overflowing.
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (n <= INT_MAX) n = n * 10 + (*p - '0');
  if (n > INT_MAX) n = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
  return static_cast<int>(negative ? -n : n);
}
