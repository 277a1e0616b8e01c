// CleanFileName on arbitrary paths and buffer sizes: the result stays inside the buffer
// and terminated, the folder part is kept, and the file-name part holds none of the
// characters a file name may not hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "support/file_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t bufferSize = in.ConsumeIntegralInRange<size_t>(1, 1100);
  const bool terminated = in.ConsumeProbability<float>() < 0.95f;
  std::string path = in.ConsumeRemainingBytesAsString();

  // The buffer is exactly bufferSize bytes: nothing may be read or written past it.
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  memset(buffer.get(), 'x', bufferSize);
  memcpy(buffer.get(), path.data(), std::min(path.size(), bufferSize));
  if (terminated) buffer[std::min(path.size(), bufferSize - 1)] = '\0';
  const std::string before(buffer.get(), strnlen(buffer.get(), bufferSize));

  CleanFileName(buffer.get(), bufferSize);
  const size_t length = strnlen(buffer.get(), bufferSize);
  FUZZ_CHECK(length < bufferSize, "the result is terminated inside the buffer");
  const std::string after(buffer.get(), length);

  const size_t slash = before.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  FUZZ_CHECK(after.compare(0, std::min(nameStart, after.size()), before, 0, std::min(nameStart, after.size())) == 0,
             "the folder part is kept");
  if (after.size() > nameStart)
    FUZZ_CHECK(after.find_first_of("\"'*:<>?\\|", nameStart) == std::string::npos, "the file name is clean");
  FUZZ_CHECK(after.size() <= before.size(), "cleaning never lengthens a path");
  return 0;
}
