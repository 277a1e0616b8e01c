#include "download/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/world_test.h"

namespace {

using Digest = WorldTest;

// RFC 1321, appendix A.5, plus lengths around the 1024-byte read block.
struct Case { std::string content; const char* md5; };

// The bytes run from 0 to 255 and start again, so the content holds zero bytes, and code that took
// it for a C string would stop at once.
std::string Repeat(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i & 0xFF);
  return s;
}

// A null md5 means that no reference is given: for those sizes the test compares the file with the
// buffer and checks the form of the text.
const Case kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {Repeat(1023), nullptr},
    {Repeat(1024), nullptr},
    {Repeat(1025), nullptr},
    {Repeat(5000), nullptr},
};

TEST_F(Digest, FilesAndBuffersGiveTheReferenceDigests) {
  int n = 0;
  for (const auto& c : kCases) {
    const std::string path = world.Root() + "/file" + std::to_string(n++);
    world.WriteFile(path, c.content);
    std::string fromBuffer = BufferDigest(c.content.data(), c.content.size());
    std::string fromFile;
    ASSERT_TRUE(FileDigest(path.c_str(), &fromFile)) << c.content.size();
    EXPECT_EQ(fromFile, fromBuffer) << c.content.size();
    EXPECT_EQ(fromFile.size(), kDigestTextChars);
    EXPECT_EQ(fromFile.find_first_not_of("0123456789abcdef"), std::string::npos) << fromFile;
    if (c.md5) {
      EXPECT_EQ(fromFile, c.md5) << c.content;
    }
  }
  EXPECT_EQ(BufferDigest(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Digest, AFileThatCannotBeReadHasNoDigest) {
  struct Failing { const char* what; std::string path; };
  const Failing cases[] = {
      {"missing file", world.Root() + "/missing"},
      {"a folder", world.Root()},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    std::string hex = "stale";
    EXPECT_FALSE(FileDigest(c.path.c_str(), &hex)) << c.what;
    EXPECT_TRUE(hex.empty()) << c.what;
  }
  std::string hex;
  EXPECT_FALSE(FileDigest(nullptr, &hex));
}

TEST_F(Digest, HeaderTextKeepsLeadingZeros) {
  const unsigned char header[kDigestHeaderBytes] = {0x00, 0x01, 0x0a, 0xf0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff};
  EXPECT_EQ(DigestHeaderText(header), "00010af00000000000000000000000ff");
}

TEST_F(Digest, DigestsMatchIgnoringCaseAndOnlyWhenBothAreDigests) {
  const std::string lower = "900150983cd24fb0d6963f7d28e17f72";
  struct Match { std::string a, b; bool match; };
  const Match cases[] = {
      {lower, lower, true},
      {"900150983CD24FB0D6963F7D28E17F72", lower, true},
      {lower, "900150983cd24fb0d6963f7d28e17f73", false},
      {"", "", false},  // a failed computation never matches
      {lower.substr(0, 31), lower.substr(0, 31), false},
      {"zz0150983cd24fb0d6963f7d28e17f72", "zz0150983cd24fb0d6963f7d28e17f72", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestsMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

}  // namespace
