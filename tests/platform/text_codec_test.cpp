// Windows-1252 <-> UTF-8 at the window system's boundary.
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodecTest, Table) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } both[] = {
      {"", ""},
      {"plain ascii @ 123", "plain ascii @ 123"},
      {"Jos\xE9", "Jos\xC3\xA9"},
      {"\xC9t\xE9", "\xC3\x89t\xC3\xA9"},
      {"\x80 5", "\xE2\x82\xAC 5"},              // euro sign
      {"\x9C" "uvre", "\xC5\x93uvre"},           // oe ligature
      {"\x92", "\xE2\x80\x99"},                  // right single quote
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case& c : both) {
    EXPECT_EQ(c.utf8, Cp1252ToUtf8(c.cp1252)) << c.cp1252;
    EXPECT_EQ(c.cp1252, Utf8ToCp1252(c.utf8)) << c.utf8;
  }
}

TEST(TextCodecTest, WhatHasNoFormBecomesAQuestionMark) {
  struct Case {
    std::string in;
    std::string out;
  } toCp1252[] = {
      {"\xCE\xA9", "?"},                  // Greek capital omega
      {"a\xE2\x88\x9E" "b", "a?b"},       // infinity
      {"\xF0\x9F\x98\x80!", "?!"},        // an emoji: one character, one "?"
      {"\xC3", "?"},                      // truncated sequence
      {"\xFF\xFE" "x", "??x"},            // not UTF-8 at all
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : toCp1252) EXPECT_EQ(c.out, Utf8ToCp1252(c.in)) << c.in;
  // The five bytes Windows-1252 leaves undefined.
  EXPECT_EQ("?x?", Cp1252ToUtf8("\x81x\x9D"));
}

TEST(TextCodecTest, LongTextsRoundTrip) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(0xE0 + i % 16);
  EXPECT_EQ(text, Utf8ToCp1252(Cp1252ToUtf8(text)));
}

}  // namespace
