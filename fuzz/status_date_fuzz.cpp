// The "LastStatusDate" parser on arbitrary text: it looks at no more than its scan limit,
// and a date it formats reads back as the same date.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "config/account.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text and its zero byte, nothing more: a read past them is caught.
  std::unique_ptr<char[]> text(new char[size + 1]);
  memcpy(text.get(), data, size);
  text[size] = '\0';

  AccountDate date = ParseStatusDate(text.get());
  FUZZ_CHECK(date.dayOfWeek == 0 && date.milliseconds == 0, "day of week and milliseconds are not read");
  if (strnlen(text.get(), size + 1) > kStatusDateScanChars) {
    std::string head(text.get(), kStatusDateScanChars);
    FUZZ_CHECK(ParseStatusDate(head.c_str()) == date, "only the first characters are looked at");
  }
  const std::string formatted = FormatStatusDate(date);
  FUZZ_CHECK(formatted.size() < kStatusDateScanChars, "a formatted date fits the scan limit");
  FUZZ_CHECK(ParseStatusDate(formatted.c_str()) == date, "a formatted date reads back the same");
  return 0;
}
