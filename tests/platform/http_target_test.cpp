// Where a connection goes and what a request and reply line may hold: the parsing every
// HTTP transport shares.
#include "platform/http_target.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpTargetTest, SchemeIgnoresCaseAndThePortTravelsAs16Bits) {
  // A scheme in the host outranks secureSession. Port 0 becomes 80 on a plain connection, and 80
  // becomes 443 on a secure one, also after the cut to 16 bits: 65536 + 80 gives 80, then 443. A
  // port written in the host wins over the caller's and must lie within 1 to 65535.
  struct Case {
    const char* host;
    bool secureSession;
    int port;
    bool accepted;
    bool secure;
    int usedPort;
  } cases[] = {
      {"hTTpS://service.example", false, 80, true, true, 443},
      {"HtTp://service.example", true, 0, true, false, 80},
      {"HTTP://service.example:81", true, 80, true, false, 81},
      {"service.example", false, 65536 + 8080, true, false, 8080},  // only the low 16 bits count
      {"service.example", true, 65536 + 80, true, true, 443},
      // A plain host's own port is the one used, never followed by the caller's.
      {"service.example:50283", false, 80, true, false, 50283},
      {"service.example:8443", true, 80, true, true, 8443},
      {"service.example:0", false, 80, false, false, 0},
      {"service.example:65536", false, 80, false, false, 0},
      {"service.example:", false, 80, false, false, 0},
      {"https:/service.example", false, 80, false, false, 0},  // one slash: no scheme, and "/" is no host byte
      {"", false, 80, false, false, 0},
      {"service example", false, 80, false, false, 0},
  };
  for (const Case& c : cases) {
    HttpTarget target;
    ASSERT_EQ(c.accepted, ParseHttpTarget(c.host, c.port, c.secureSession, &target)) << c.host;
    // For refused rows only the refusal is checked; their last two columns are fillers.
    if (!c.accepted) continue;
    EXPECT_EQ("service.example", target.host) << c.host;
    EXPECT_EQ(c.secure, target.secure) << c.host;
    EXPECT_EQ(c.usedPort, target.port) << c.host;
  }
  HttpTarget target;
  EXPECT_FALSE(ParseHttpTarget(nullptr, 80, false, &target));
}

TEST(HttpTargetTest, OnlyALineSafeTargetIsSent) {
  // A target must start with "/" and hold no blank, control byte, 0x7F or "#". A line break inside
  // it would otherwise start a header line of its own.
  struct Case {
    const char* target;
    bool sendable;
  } cases[] = {
      {"/", true},           {"/a/b?c=d&e=%20", true}, {"a/b", false},     {"", false},
      {"/a b", false},       {"/a\r\nX: y", false},    {"/a#frag", false}, {"/a\x7F", false},
      {"/\xC3\xA9", true},  // bytes above ASCII are the caller's canonical form
  };
  for (const Case& c : cases) EXPECT_EQ(c.sendable, IsSendableTarget(c.target)) << c.target;
  EXPECT_FALSE(IsSendableTarget(nullptr));
}

TEST(HttpTargetTest, StatusLineGivesItsCodeAndReason) {
  // The prefix "HTTP/" in capitals is enough for a status line. A code that is not three digits
  // counts as 0 while the reason is still taken, as "20 Short" shows.
  struct Case {
    std::string line;
    bool status;
    int code;
    const char* reason;
  } cases[] = {
      {"HTTP/1.1 200 OK", true, 200, "OK"},
      {"HTTP/1.0 404 Not Found", true, 404, "Not Found"},
      {"HTTP/2 204", true, 204, ""},
      {"HTTP/1.1 20 Short", true, 0, "Short"},
      {"HTTP/", true, 0, ""},
      {"HTTP", false, 0, ""},
      {"http/1.1 200 OK", false, 0, ""},
      {"Status: 200", false, 0, ""},
  };
  for (const Case& c : cases) {
    // Neither start value is expected in any row, so an accepted line must write both results,
    // even when they are 0 and empty.
    int code = -1;
    std::string reason = "unchanged";
    ASSERT_EQ(c.status, ParseStatusLine(c.line.data(), c.line.data() + c.line.size(), &code, &reason)) << c.line;
    if (!c.status) continue;
    EXPECT_EQ(c.code, code) << c.line;
    EXPECT_EQ(c.reason, reason) << c.line;
  }
}

TEST(HttpTargetTest, HeaderTextLosesItsSurroundingBlanks) {
  const std::string text = " \t value with inner  blanks \t\r";
  EXPECT_EQ("value with inner  blanks", TrimHeaderText(text.data(), text.data() + text.size()));
  const std::string blank = " \t ";
  // Trimming from both ends of an all-blank range must meet in the middle and give an empty
  // string.
  EXPECT_EQ("", TrimHeaderText(blank.data(), blank.data() + blank.size()));
}

}  // namespace
