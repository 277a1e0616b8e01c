// The Authenticode table on Windows: programs made natively by make-signed-files.sh (a
// fresh throw-away PKI each run, signed through osslsigncode, damaged with plain tools),
// each checked here with its expected verdict. Under Wine the system's WinVerifyTrust
// trusts any root, expired certificates and wrong usages: every refusal here must come
// from the project's own checks, which run before it.
#include "platform/code_signature.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns the verdict words of cases.txt into status values. A word that is not in this table stops
// the test, so a new status used by the fixture must be added here too.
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
// What a refusal by the system's own verification says (code_signature.cpp).
const char kSystemRefusal[] = "the system's trust verification";

TrustAnchors TestAnchors() {
  TrustAnchors anchors;
  anchors.pemFile = kFolder + "ca.pem";
  return anchors;
}

TEST(WindowsCodeSignature, EachProgramGetsItsVerdictFromTheProjectsOwnChecks) {
  std::ifstream cases(kFolder + "cases.txt");
  ASSERT_TRUE(cases) << "no signed files: the fixture did not run";
  std::string file, expected;
  int count = 0;
  while (cases >> file >> expected) {
    ++count;
    auto it = StatusNames().find(expected);
    ASSERT_NE(it, StatusNames().end()) << expected;
    SignatureCheck check = VerifyCodeSignature(kFolder + file, kPublisher, TestAnchors());
    EXPECT_EQ(SignatureStatusText(it->second), std::string(SignatureStatusText(check.status)))
        << file << ": " << check.detail;
    EXPECT_EQ(check.ok(), check.program.IsSealed()) << file;
    EXPECT_EQ(std::string::npos, check.detail.find(kSystemRefusal)) << file << ": " << check.detail;
    if (check.ok()) {
      EXPECT_NE(std::string::npos, check.detail.find("system")) << file << ": " << check.detail;
    }
  }
  EXPECT_GE(count, 30);
}

TEST(WindowsCodeSignature, OnlyTheConfiguredAnchorsOrElseTheSystemsRootsAreTrusted) {
  struct Case {
    const char* what;
    TrustAnchors anchors;
    const char* publisher;
    SignatureStatus status;
    const char* said;
  };
  std::ifstream in(kFolder + "ca.pem", std::ios::binary);
  std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Case cases[] = {
      {"anchors as PEM text", {"", pem}, kPublisher, SignatureStatus::Ok, "built-in"},
      {"no anchors: the system's roots, which do not hold the test CA", {}, kPublisher, SignatureStatus::UnknownCA,
       "root the system trusts"},
      {"anchor file missing", {kFolder + "missing.pem", ""}, kPublisher, SignatureStatus::UnknownCA, "nothing trusted"},
      {"anchor file not PEM", {kFolder + "not-a-program", ""}, kPublisher, SignatureStatus::UnknownCA, "nothing trusted"},
      {"publisher differing in case", {kFolder + "ca.pem", ""}, "pellanor installer", SignatureStatus::WrongPublisher,
       "expected"},
  };
  for (const Case& c : cases) {
    SignatureCheck check = VerifyCodeSignature(kFolder + "valid", c.publisher, c.anchors);
    EXPECT_EQ(SignatureStatusText(c.status), std::string(SignatureStatusText(check.status)))
        << c.what << ": " << check.detail;
    EXPECT_NE(std::string::npos, check.detail.find(c.said)) << c.what << ": " << check.detail;
  }
}

// The image digest is computed in blocks over the held file: a 256 MiB installer leaves the
// launcher's memory flat.
TEST(WindowsCodeSignature, AnInstallerOf256MiBIsCheckedInFlatMemory) {
  PROCESS_MEMORY_COUNTERS before = {};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  SignatureCheck check = VerifyCodeSignature(kFolder + "large.exe", kPublisher, TestAnchors());
  PROCESS_MEMORY_COUNTERS after = {};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  EXPECT_TRUE(check.ok()) << check.detail;
  EXPECT_GE(check.program.Size(), size_t(256) << 20);
  std::printf("peak working set: %zu KiB before, %zu KiB after\n", before.PeakWorkingSetSize >> 10,
              after.PeakWorkingSetSize >> 10);
  EXPECT_LE(after.PeakWorkingSetSize, size_t(64) << 20);
}

}  // namespace
