// The WinHTTP transport against native servers on 127.0.0.1 (started by the CTest fixture,
// see wire-fixture.sh): the scripted responder for the wire-level cases, the stand-in for an
// ordinary exchange.
#include "platform/http_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

namespace {

// The fixture's "name port" lines, read from the test's working folder.
int ServerPort(const std::string& name) {
  std::ifstream in("wire-ports.txt");
  std::string n;
  int port = 0;
  while (in >> n >> port)
    if (n == name) return port;
  // Covers both a missing ports file and an unknown name; Exchange reports the 0 as a failed
  // expectation.
  return 0;
}

// What one exchange left behind. The defaults stand when the connection or the request could not
// be opened, so tests assert sent before they look at the rest.
struct Reply {
  bool sent = false;
  int status = 0;
  std::string reason;
  std::string body;
  long lastRead = 0;   // the last Read's result: 0 at a clean end, -1 on failure
  size_t largestRead = 0;
  std::string error;
};

// Runs one request to its end: open, send, take the status, then read until the body ends or
// fails. With keep, the connection moves into a static owner so its headers can still be asked
// for; that pointer holds until the next call that passes keep. If opening fails, keep is left
// untouched.
Reply Exchange(const std::string& server, const char* method = "GET", const std::string& extra = "",
               const std::string& body = "", int timeoutMs = 5000, HttpConnection** keep = nullptr) {
  Reply r;
  int port = ServerPort(server);
  EXPECT_NE(port, 0) << server;
  HttpSession session("PellanorTest/1.0", timeoutMs);
  static std::unique_ptr<HttpConnection> held;
  std::unique_ptr<HttpConnection> c = HttpConnection::Open(session, "127.0.0.1", port);
  if (!c || !c->OpenRequest(method, "/services/test.php?a=1")) return r;
  r.sent = c->Send(extra, body.data(), body.size());
  r.status = c->StatusCode();
  r.reason = c->ReasonPhrase();
  if (r.sent) {
    // Larger than the biggest body tested, 100002 bytes, so a small largestRead shows the
    // transport's own block size and not this buffer's.
    char buffer[200000];
    for (;;) {
      long n = c->Read(buffer, sizeof buffer);
      // Stored before the loop can end, because 0 and -1 both end it and the tests must tell them
      // apart.
      r.lastRead = n;
      if (n <= 0) break;
      r.largestRead = std::max(r.largestRead, static_cast<size_t>(n));
      r.body.append(buffer, static_cast<size_t>(n));
    }
  }
  r.error = c->ErrorText();
  if (keep) {
    held = std::move(c);
    *keep = held.get();
  }
  return r;
}

TEST(WinHttpTransport, ReasonPhraseAndHeadersComeFromTheRawHead) {
  HttpConnection* c = nullptr;
  Reply r = Exchange("reason_phrase", "GET", "", "", 5000, &c);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(200, r.status);
  EXPECT_EQ("ok", r.reason);
  EXPECT_EQ("ERROR;unknown\r\n", r.body);
  EXPECT_EQ(0, r.lastRead);
  std::string value;
  ASSERT_TRUE(c->Header("status", &value));
  // The reply has a header called "status" that disagrees with its status line; the lookup must
  // return the header and leave StatusCode at 200.
  EXPECT_EQ("404", value);
  ASSERT_TRUE(c->Header("X-Note", &value));
  EXPECT_EQ("caf\xE9", value);  // Windows-1252 as sent
  EXPECT_FALSE(c->Header("X-Missing", &value));
}

TEST(WinHttpTransport, ABodyShorterThanItsLengthIsAFailure) {
  Reply r = Exchange("cut_short");
  ASSERT_TRUE(r.sent) << r.error;
  // The 11 bytes that did arrive are still handed over; only the read after them reports the
  // failure.
  EXPECT_EQ("only this\r\n", r.body);
  EXPECT_EQ(-1, r.lastRead);
  EXPECT_NE(std::string::npos, r.error.find("of 1000 bytes")) << r.error;
}

TEST(WinHttpTransport, ChunkedBodiesAndWholeBlocks) {
  Reply chunked = Exchange("chunked");
  ASSERT_TRUE(chunked.sent) << chunked.error;
  EXPECT_EQ("hello world", chunked.body);
  EXPECT_EQ(0, chunked.lastRead);

  Reply large = Exchange("large");
  ASSERT_TRUE(large.sent) << large.error;
  EXPECT_EQ(100002u, large.body.size());
  EXPECT_EQ(0, large.lastRead);
  // Three full blocks hold 98304 bytes, 1698 short of this body, so it takes at least four reads.
  EXPECT_LE(large.largestRead, 32768u);  // pulled in blocks, never the whole body
}

TEST(WinHttpTransport, PostCarriesItsBodyAndHeaders) {
  // Extra headers are passed as raw lines, each with its own line end.
  Reply r = Exchange("created", "POST", "X-Extra: one\r\n", "p1=a&p2=b");
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(201, r.status);
  EXPECT_EQ("Created", r.reason);
  EXPECT_EQ("OK", r.body);
}

TEST(WinHttpTransport, AStalledBodyEndsAtTheIdleLimit) {
  const auto start = std::chrono::steady_clock::now();
  Reply r = Exchange("stalls", "GET", "", "", 700);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ("OK", r.body);
  EXPECT_EQ(-1, r.lastRead);
  // The limit is 700 ms; the lower bound leaves room for timer error, and the wide upper one only
  // proves that the read does not hang on a slow machine.
  EXPECT_GE(ms, 600);
  EXPECT_LT(ms, 20000);
}

TEST(WinHttpTransport, TheStandinAnswersAnOrdinaryRequest) {
  HttpConnection* c = nullptr;
  Reply r = Exchange("standin", "GET", "", "", 5000, &c);
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_GE(r.status, 200);
  EXPECT_EQ(0, r.lastRead);
  std::string length;
  // A reply may come without this header, for example when chunked, so the length is compared only
  // if it was sent.
  if (c->Header("Content-Length", &length)) {
    EXPECT_EQ(std::to_string(r.body.size()), length);
  }
}

TEST(WinHttpTransport, NothingListeningFailsTheSend) {
  HttpSession session("PellanorTest/1.0", 2000);
  auto c = HttpConnection::Open(session, "127.0.0.1", 1);
  // Opening the connection and the request touches no network in WinHTTP; the refused port first
  // shows in Send.
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->OpenRequest("GET", "/"));
  EXPECT_FALSE(c->Send("", nullptr, 0));
  EXPECT_FALSE(c->ErrorText().empty());
}

}  // namespace
