// The installer check on arbitrary files: the trailer parser and, behind it, the signature
// object, the certificate chain, the key usages, the publisher name and the signature over
// the content. The only trusted CA is the throw-away one that signed the seed installer
// (its private key was never kept), so the fuzzer cannot make a new valid signature: any
// file that passes must carry exactly the content that was signed. Every input gets a
// status and a reason, and a rejected file leaves no program to start.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "platform/code_signature.h"

namespace {

const char* const kPublisher = "Pellanor Installer";

std::string SealedContent(const SignatureCheck& check) {
  std::string bytes(check.program.Size(), '\0');
  FUZZ_CHECK(pread(check.program.Fd(), &bytes[0], bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
             "the sealed program can be read");
  return bytes;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "scratch file can be written");
  FUZZ_CHECK(fwrite(data, 1, size, f) == size, "scratch file written");
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzHome::Get().Scratch("installer.bin");
  static const TrustAnchors anchors{FUZZ_SOURCE_DIR "/signature_trust_anchor.pem", ""};
  // What the seed installer's signature covers, when its certificate is valid today.
  static const std::string signedContent = [] {
    std::string seed = FUZZ_SOURCE_DIR "/corpus/signature_trailer/signed_installer";
    SignatureCheck check = VerifyCodeSignature(seed, kPublisher, anchors);
    return check.ok() ? SealedContent(check) : std::string();
  }();

  WriteFile(path, data, size);
  SignatureCheck check = VerifyCodeSignature(path, kPublisher, anchors);
  FUZZ_CHECK(!check.detail.empty(), "every verdict says why");
  if (check.ok()) {
    FUZZ_CHECK(check.program.IsValid() && check.program.IsSealed(), "an accepted file is sealed for its start");
    FUZZ_CHECK(!signedContent.empty() && SealedContent(check) == signedContent,
               "only the content that was signed passes");
  } else {
    FUZZ_CHECK(!check.program.IsValid(), "a rejected file leaves no program");
  }
  return 0;
}
