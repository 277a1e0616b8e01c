// Many changes of one settings file applied to one loaded document give exactly the bytes
// of the same changes applied one at a time, each to a fresh load of the previous result,
// and every read in between gives what a fresh load gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "config/ini_document.h"
#include "config/ini_engine.h"
#include "fuzz_check.h"

namespace {

// Names come without NUL bytes: the engine takes them as C strings.
std::string Name(FuzzedDataProvider& in) {
  std::string s = in.ConsumeRandomLengthString(24);
  return s.substr(0, s.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int changes = in.ConsumeIntegralInRange(1, 24);
  const std::string original = in.ConsumeRandomLengthString(2048);

  ini::Document batch;
  batch.Parse(original);
  std::string oneByOne = original;
  for (int i = 0; i < changes && in.remaining_bytes() > 0; ++i) {
    const std::string section = Name(in), key = Name(in), value = in.ConsumeRandomLengthString(64);
    ini::Document fresh;
    fresh.Parse(oneByOne);
    const bool done = fresh.Set(section.c_str(), key.c_str(), value);
    FUZZ_CHECK(batch.Set(section.c_str(), key.c_str(), value) == done, "the batch refuses what a write refuses");
    if (done) oneByOne = fresh.Text();
    FUZZ_CHECK(batch.Text() == oneByOne, "the batch holds the bytes of the writes one at a time");
    ini::Document reread;
    reread.Parse(oneByOne);
    FUZZ_CHECK(ini::ReadString(batch, section.c_str(), key.c_str(), "\x01") ==
                   ini::ReadString(reread, section.c_str(), key.c_str(), "\x01"),
               "a read in the batch gives what the file gives");
  }
  return 0;
}
