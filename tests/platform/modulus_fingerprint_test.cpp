// The service key's fingerprint the settings check shows, the same on both builds.
#include <gtest/gtest.h>

#include <string>

#include "platform/trust_anchor_list.h"

namespace {

TEST(ModulusFingerprintTest, Table) {
  // An odd 1024-bit number and the SHA-256 of its 128 bytes, worked out independently.
  const std::string modulus = "C" + std::string(254, '0') + "1";
  const std::string fingerprint =
      "43:a4:07:40:94:47:bb:96:13:26:59:1e:f4:b0:ba:8e:46:cf:a4:c4:6d:a4:f0:f0:3b:7c:d4:8c:d0:d6:94:af";
  struct Case {
    std::string text;
    std::string fingerprint;
    std::string problem;
  } cases[] = {
      {modulus, fingerprint, ""},
      {"c" + std::string(254, '0') + "1", fingerprint, ""},  // either case of digits
      {" \t" + modulus + "\r\n", fingerprint, ""},           // blanks around
      {"1234", "", "4 characters, not 256 hexadecimal digits"},
      {"", "", "0 characters, not 256 hexadecimal digits"},
      {modulus + "1", "", "257 characters, not 256 hexadecimal digits"},
      {"G" + modulus.substr(1), "", "not hexadecimal"},
      {modulus.substr(0, 255) + "2", "", "not an odd 1024-bit number"},
      {"7" + modulus.substr(1), "", "not an odd 1024-bit number"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(c.fingerprint, ModulusFingerprint(c.text, &problem)) << c.text;
    EXPECT_EQ(c.problem, problem) << c.text;
    std::string infoProblem;
    const std::string info = PublicKeyInfoFingerprint(c.text, &infoProblem);
    EXPECT_EQ(c.problem, infoProblem) << c.text;
    EXPECT_EQ(c.fingerprint.empty(), info.empty()) << c.text;
  }
}

TEST(ModulusFingerprintTest, PublicKeyInfoAsOpensslPrintsIt) {
  // The same modulus's SubjectPublicKeyInfo made with `openssl asn1parse -genconf` and read
  // back with `openssl pkey -pubin -outform DER | sha256sum`.
  const std::string modulus = "C" + std::string(254, '0') + "1";
  std::string problem;
  EXPECT_EQ("208ae67459dead3518dea4c53978df9ade686a33e2e49a0c01c58f2b0d81ca88",
            PublicKeyInfoFingerprint(modulus, &problem));
  EXPECT_EQ("", problem);
}

}  // namespace
