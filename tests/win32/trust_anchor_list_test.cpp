// The settings check's list of trust anchors on Windows, against the PEM files the signature
// table's fixture makes natively (make-signed-files.sh), and the subject lines OpenSSL
// writes for them, which is what the Linux build's list shows.
#include "platform/trust_anchor_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFolder = "signed/";

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(WindowsTrustAnchorList, EachSourceListsItsCertificatesOrSaysWhyNot) {
  const std::vector<std::string> two = Lines(kFolder + "two-anchors.txt");
  ASSERT_EQ(2u, two.size()) << "no anchor files: the fixture did not run";
  EXPECT_EQ("CN = Pellanor Test CA", two[0]);
  const std::string pem = Contents(kFolder + "two-anchors.pem");
  // The second certificate's block damaged: it is left out, as the signature check leaves it.
  std::string damaged = pem;
  const size_t second = damaged.rfind("-----BEGIN CERTIFICATE-----");
  damaged.replace(damaged.find('\n', second) + 1, 4, "****");

  struct Case {
    const char* what;
    TrustAnchors anchors;
    std::string source;
    std::vector<std::string> subjects;
    std::string problem;
  } cases[] = {
      {"a file of two certificates", {kFolder + "two-anchors.pem", ""}, "file " + kFolder + "two-anchors.pem", two, ""},
      {"the file before the text", {kFolder + "two-anchors.pem", "ignored"}, "file " + kFolder + "two-anchors.pem",
       two, ""},
      {"built-in text", {"", pem}, "built-in", two, ""},
      {"a damaged block", {"", damaged}, "built-in", {two[0]}, ""},
      {"a file that is no PEM", {kFolder + "not-a-program", ""}, "file " + kFolder + "not-a-program", {},
       "holds no certificate"},
      {"a missing file", {kFolder + "missing.pem", ""}, "file " + kFolder + "missing.pem", {}, "cannot be read"},
      {"nothing at all: the system's roots", {}, "none: the system's trusted roots", {}, ""},
  };
  for (const Case& c : cases) {
    AnchorList list = ListTrustAnchors(c.anchors);
    EXPECT_EQ(c.source, list.source) << c.what;
    EXPECT_EQ(c.subjects, list.subjects) << c.what;
    EXPECT_EQ(c.problem, list.problem) << c.what;
  }
}

}  // namespace
