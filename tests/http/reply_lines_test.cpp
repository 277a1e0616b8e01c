/*
 * Checks how a reply body is cut into lines, a line into key and value, and a text into a number.
 * Load puts a body straight into a client's buffer, so no server is needed; FirstLine then starts
 * the walk and NextLine carries it on until null. The line walk depends on the client's state,
 * while SplitKeyValue and ReplyNumber work on the text they are given.
 */
#include "http/reply_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "http/service_client.h"

namespace {

// Loads a body into a client's reply buffer as a request would.
void Load(ServiceClient& client, const std::string& body) {
  // Must come before the copy, as it provides the buffer. On failure the ASSERT leaves only Load,
  // and the calling test goes on.
  ASSERT_TRUE(client.PrepareReply(body.size()));
  if (!body.empty()) memcpy(client.replyBuffer, body.data(), body.size());
}

std::vector<std::string> AllLines(ServiceClient& client) {
  std::vector<std::string> lines;
  for (char* line = client.FirstLine(); line; line = client.NextLine()) lines.push_back(line);
  return lines;
}

// A line is yielded only while at least three bytes remain. After "OK\r\n" the rest "AB" is
// dropped but "ABC" is kept, and "\r\n" alone gives nothing although "\r\n\r\nX\r\n" gives two
// empty lines first.
TEST(ReplyLines, LinesOfABody) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> lines;
  } cases[] = {
      {"two-byte OK yields nothing", "OK", {}},
      {"OK with its line end", "OK\r\n", {"OK"}},
      {"last line without line end", "OK\r\nKEY:1", {"OK", "KEY:1"}},
      {"last line starting in the last two bytes is dropped", "OK\r\nAB", {"OK"}},
      {"three-byte last line is kept", "OK\r\nABC", {"OK", "ABC"}},
      {"line end as the last two bytes is found", "ABC\r\n", {"ABC"}},
      {"empty lines", "\r\n\r\nX\r\n", {"", "", "X"}},
      {"lone CR and LF do not end a line", "a\rb\nc\r\nd\r\n", {"a\rb\nc", "d"}},
      {"empty body", "", {}},
      {"one byte", "x", {}},
      {"CR LF alone", "\r\n", {}},
      {"three bytes", "abc", {"abc"}},
      {"binary zero inside a line cuts the text", std::string("A\0B\r\nCDE", 8), {"A", "CDE"}},
  };
  for (const Case& c : cases) {
    ServiceClient client;
    Load(client, c.body);
    EXPECT_EQ(AllLines(client), c.lines) << c.name;
    // The body keeps its terminating zero whatever was read.
    EXPECT_EQ(client.replyBuffer[c.body.size()], '\0') << c.name;
  }
}

TEST(ReplyLines, NoLinesWithoutAReply) {
  ServiceClient client;
  EXPECT_EQ(client.FirstLine(), nullptr);
  EXPECT_EQ(client.NextLine(), nullptr);
  Load(client, "OK\r\nA:1\r\n");
  // The text is still in the buffer; a zero length alone must hide it.
  client.replyLength = 0;
  EXPECT_EQ(client.FirstLine(), nullptr);
}

TEST(ReplyLines, NextLineAfterTheEndStaysAtTheEnd) {
  ServiceClient client;
  Load(client, "OK\r\nlast");
  EXPECT_STREQ(client.FirstLine(), "OK");
  EXPECT_STREQ(client.NextLine(), "last");
  EXPECT_STREQ(client.currentLine, "last");
  EXPECT_EQ(client.NextLine(), nullptr);
  EXPECT_EQ(client.NextLine(), nullptr);
}

// The first colon splits, so a value keeps its later ones, and blanks and tabs around both parts
// go. A colon with no key before it does not split: the whole trimmed line becomes the key.
TEST(ReplyLines, SplitKeyValue) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"DRMSERVER: 127.0.0.1:8080", "DRMSERVER", "127.0.0.1:8080"},
      {"  KEY \t:  a:b:c  ", "KEY", "a:b:c"},
      {"NOCOLON", "NOCOLON", ""},
      {":leading", ":leading", ""},
      {"  : leading after blanks ", ": leading after blanks", ""},
      {"KEY:", "KEY", ""},
      {"KEY:   ", "KEY", ""},
      {"", "", ""},
      {"   ", "", ""},
      {"USERID:0", "USERID", "0"},
  };
  for (const Case& c : cases) {
    KeyValue kv = SplitKeyValue(c.line);
    EXPECT_EQ(kv.key, c.key) << '"' << c.line << '"';
    EXPECT_EQ(kv.value, c.value) << '"' << c.line << '"';
  }
  EXPECT_EQ(SplitKeyValue(nullptr).key, "");
}

// Reads leading blanks, a sign and then digits up to the first other character, so "+3x" gives 3.
// Too large a number stops at INT_MAX, and a text without digits gives 0, just like a real zero.
TEST(ReplyLines, ReplyNumber) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},   {"  7", 7},      {"-12", -12},         {"+3x", 3},
      {"abc", 0},   {"", 0},         {" - 4", 0},          {"99999999999999999999", INT_MAX},
      {"0012", 12}, {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplyNumber(c.text), c.value) << c.text;
}

}  // namespace
