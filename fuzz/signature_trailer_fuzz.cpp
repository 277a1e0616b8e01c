// The installer check on arbitrary files: the trailer parser and, behind it, the reading
// of the signature object. Nothing is trusted here, so no input may ever pass; every input
// gets a status and a reason, and a rejected file leaves no program to start.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "platform/code_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzHome::Get().Scratch("installer.bin");
  FILE* f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "scratch file can be written");
  FUZZ_CHECK(fwrite(data, 1, size, f) == size, "scratch file written");
  fclose(f);

  SignatureCheck check = VerifyCodeSignature(path, "Pellanor Installer", TrustAnchors{});
  FUZZ_CHECK(!check.ok(), "nothing passes without trust anchors");
  FUZZ_CHECK(!check.detail.empty(), "a rejection says why");
  FUZZ_CHECK(!check.program.IsValid(), "a rejected file leaves no program");
  return 0;
}
