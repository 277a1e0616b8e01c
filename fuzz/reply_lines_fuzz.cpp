// The reply line reader and the key-value split over arbitrary reply bodies: lines stay
// inside the body, the reader always ends, and a split never keeps white space at the
// edges of key or value.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "http/reply_lines.h"

namespace {

bool EdgeSpace(const std::string& s) {
  return !s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) ||
                        std::isspace(static_cast<unsigned char>(s.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX - 1) return 0;
  // Exactly the body and its zero byte, as the client holds a reply: any read past it is
  // caught by the address checker.
  std::unique_ptr<char[]> buffer(new char[size + 1]);
  memcpy(buffer.get(), data, size);
  buffer[size] = '\0';
  const int32_t length = static_cast<int32_t>(size);

  char* cursor = buffer.get();
  char* current = nullptr;
  size_t lines = 0;
  while (char* line = NextReplyLine(buffer.get(), length, &cursor, &current)) {
    FUZZ_CHECK(line >= buffer.get() && line < buffer.get() + size, "a line starts inside the body");
    FUZZ_CHECK(line == current, "the current line is the one returned");
    FUZZ_CHECK(static_cast<size_t>(line - buffer.get()) + 2 < size || size < 3,
               "no line starts in the last two bytes");
    FUZZ_CHECK(++lines <= size, "the reader ends");
    KeyValue kv = SplitKeyValue(line);
    FUZZ_CHECK(!EdgeSpace(kv.key) && !EdgeSpace(kv.value), "key and value are trimmed");
    FUZZ_CHECK(kv.key.find(':') == std::string::npos || kv.value.empty() || kv.key.empty(),
               "the key ends before the first colon");
    (void)ReplyNumber(kv.value);
    (void)ReplyNumber(kv.key);
  }
  FUZZ_CHECK(size > 2 || lines == 0, "a body of two bytes or less has no line");
  FUZZ_CHECK(NextReplyLine(buffer.get(), length, &cursor, &current) == nullptr, "an ended reader stays ended");
  return 0;
}
