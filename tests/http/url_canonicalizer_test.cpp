/*
 * Checks how a URL is put into canonical form, both as a string and through the buffer call that
 * reports the size it needs. Existing escapes stay, unsuitable bytes become escapes, and dot
 * segments are resolved within the path but not after "?".
 */
#include "http/url_canonicalizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UrlCanonicalizer, Table) {
  // A percent sign is kept before two hex digits, as in "%41", and otherwise becomes "%25", so
  // "%4" turns into "%254".
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"UPD-C-REQFILE/3.2/abc@$=", "UPD-C-REQFILE/3.2/abc@$="},
      {"a b", "a%20b"},
      {"x/./y", "x/y"},
      {"x/a/../y", "x/y"},
      {"x/a/b/../../y", "x/y"},
      {"../x", "x"},
      {"./x", "x"},
      {"a/..", ""},
      {"/a/b/..", "/a/"},
      {"/../../x", "/x"},
      {"a/../../b", "b"},
      {"//empty//segments///kept", "//empty//segments///kept"},
      {"%41%7e", "%41%7e"},
      {"%G1%", "%25G1%25"},
      {"%4", "%254"},
      {"\"<>#{}|\\^~[]`", "%22%3C%3E%23%7B%7D%7C%5C%5E%7E%5B%5D%60"},
      {std::string("\x01\x1f\x7f\xe9\xff", 5), "%01%1F%7F%E9%FF"},
      {"p?q=a b&r=../x", "p?q=a%20b&r=../x"},
      {"FILE:..\\x", "FILE:..%5Cx"},
      {"http://host:80/a/../b c", "http://host:80/b%20c"},
      {"http://host:80", "http://host:80"},
      {"abc.-_*!$&'()+,;=:@", "abc.-_*!$&'()+,;=:@"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalUrl(c.in), c.out) << c.in;
}

TEST(UrlCanonicalizer, BufferFormAsksForRoom) {
  const char* url = "a b/./c";
  const std::string expected = "a%20b/c";
  size_t size = 3;
  char small[3];
  EXPECT_EQ(CanonicalizeUrl(url, small, &size), CanonicalResult::NoRoom);
  // The result has 7 characters, so the size comes back as 8 with the terminator.
  EXPECT_EQ(size, expected.size() + 1);
  char buffer[64];
  // The size is both input and output: it must hold the room available again before the second
  // call.
  size = sizeof buffer;
  EXPECT_EQ(CanonicalizeUrl(url, buffer, &size), CanonicalResult::Ok);
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(size, expected.size() + 1);
}

TEST(UrlCanonicalizer, InvalidInput) {
  size_t size = 16;
  char buffer[16];
  EXPECT_EQ(CanonicalizeUrl(nullptr, buffer, &size), CanonicalResult::Invalid);
  EXPECT_EQ(CanonicalizeUrl("http://bad host/x", buffer, &size), CanonicalResult::Invalid);
  EXPECT_EQ(CanonicalizeUrl("x", buffer, nullptr), CanonicalResult::Invalid);
  // The string form returns an empty text for a refused URL, the same as for an empty one.
  EXPECT_EQ(CanonicalUrl("http://bad host/x"), "");
}

}  // namespace
