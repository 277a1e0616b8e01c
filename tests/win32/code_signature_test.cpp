// The signature table on Windows: files made natively by make-signed-files.sh (a fresh
// throw-away PKI each run, signed with the project's signing tool and stock OpenSSL), each
// checked here with its expected verdict. The Linux table makes more of its cases in
// process with OpenSSL, which the Windows build does not have.
#include "platform/code_signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::map<std::string, SignatureStatus>& StatusNames() {
  static const std::map<std::string, SignatureStatus> names = {
      {"Ok", SignatureStatus::Ok},
      {"NoTrailer", SignatureStatus::NoTrailer},
      {"BadSignature", SignatureStatus::BadSignature},
      {"WrongPublisher", SignatureStatus::WrongPublisher},
      {"UnknownCA", SignatureStatus::UnknownCA},
      {"Expired", SignatureStatus::Expired},
      {"WrongKeyUsage", SignatureStatus::WrongKeyUsage},
      {"Truncated", SignatureStatus::Truncated},
      {"IoError", SignatureStatus::IoError},
      {"WeakSignature", SignatureStatus::WeakSignature},
  };
  return names;
}

const char kPublisher[] = "Pellanor Installer";
const std::string kFolder = "signed/";

TEST(WindowsCodeSignature, EachFileGetsItsVerdict) {
  std::ifstream cases(kFolder + "cases.txt");
  ASSERT_TRUE(cases) << "no signed files: the fixture did not run";
  TrustAnchors anchors;
  anchors.pemFile = kFolder + "ca.pem";
  std::string file, expected;
  int count = 0;
  while (cases >> file >> expected) {
    ++count;
    auto it = StatusNames().find(expected);
    ASSERT_NE(it, StatusNames().end()) << expected;
    SignatureCheck check = VerifyCodeSignature(kFolder + file, kPublisher, anchors);
    EXPECT_EQ(SignatureStatusText(it->second), std::string(SignatureStatusText(check.status)))
        << file << ": " << check.detail;
    EXPECT_EQ(check.ok(), check.program.IsSealed()) << file;
  }
  EXPECT_GE(count, 20);
}

TEST(WindowsCodeSignature, OnlyTheConfiguredAnchorsAreTrusted) {
  struct Case {
    const char* what;
    TrustAnchors anchors;
    const char* publisher;
    SignatureStatus status;
  };
  std::ifstream in(kFolder + "ca.pem", std::ios::binary);
  std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Case cases[] = {
      {"anchors as PEM text", {"", pem}, kPublisher, SignatureStatus::Ok},
      {"no anchors at all", {}, kPublisher, SignatureStatus::UnknownCA},
      {"anchor file missing", {kFolder + "missing.pem", ""}, kPublisher, SignatureStatus::UnknownCA},
      {"anchor file not PEM", {kFolder + "content.bin", ""}, kPublisher, SignatureStatus::UnknownCA},
      {"publisher differing in case", {kFolder + "ca.pem", ""}, "pellanor installer", SignatureStatus::WrongPublisher},
  };
  for (const Case& c : cases) {
    SignatureCheck check = VerifyCodeSignature(kFolder + "valid", c.publisher, c.anchors);
    EXPECT_EQ(SignatureStatusText(c.status), std::string(SignatureStatusText(check.status)))
        << c.what << ": " << check.detail;
  }
}

// Wine's CryptoAPI takes detached content only as one final update: an installer larger
// than one read block must still verify, and damage far into it must still count.
TEST(WindowsCodeSignature, AnInstallerOfSeveralHundredKilobytesIsCheckedWhole) {
  TrustAnchors anchors;
  anchors.pemFile = kFolder + "ca.pem";
  struct Case {
    const char* file;
    SignatureStatus status;
  } cases[] = {
      {"large", SignatureStatus::Ok},
      {"large-flipped", SignatureStatus::BadSignature},
  };
  for (const Case& c : cases) {
    std::ifstream file(kFolder + c.file, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file) << c.file;
    EXPECT_GT(static_cast<long long>(file.tellg()), 600000) << c.file;
    SignatureCheck check = VerifyCodeSignature(kFolder + c.file, kPublisher, anchors);
    EXPECT_EQ(SignatureStatusText(c.status), std::string(SignatureStatusText(check.status)))
        << c.file << ": " << check.detail;
  }
}

}  // namespace
