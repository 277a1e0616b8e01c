// The scripted responder: each directive seen from a libcurl client, the per-connection
// blocks, and the request log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curl_fetch.h"
#include "testkit/standin_process.h"

namespace {

std::string Url(const ResponderProcess& r, const std::string& target = "/services/x?version=3.2") {
  return "http://" + r.HostPort() + target;
}

// Each script is served to one client and checked for curl's result, status, head and body. A
// script line in the body gains CR LF unless it ends in a backslash, so "ERROR;unknown" counts 13
// + 2 = 15 bytes. After @body the head carries a computed Content-Length; after a plain blank line
// it has only what the script wrote, and without a length the body ends when the connection
// closes.
TEST(Responder, DirectivesProduceTheWireLevelCases) {
  struct Case {
    std::string what, script;
    // The stalling and long-pausing cases use 300 ms because they can end only by the client's own
    // limit; the others should finish well before theirs.
    long timeoutMs;
    CURLcode code;
    long status;
    // An empty string is found in any head, so such a case leaves the head unchecked.
    std::string headPart;  // must occur in the received head
    // The escape case builds its string with an explicit length of 6, since a plain literal would
    // stop at the zero byte.
    std::string body;
  } cases[] = {
      {"reason ok with a Status header", "HTTP/1.1 200 ok\nStatus: 404\n@body\nERROR;unknown\n", 10000, CURLE_OK, 200,
       "HTTP/1.1 200 ok\r\nStatus: 404\r\nContent-Length: 15\r\n\r\n", "ERROR;unknown\r\n"},
      {"reason Undescribed", "HTTP/1.1 200 Undescribed\r\nStatus: 200\r\n@body\r\nOK\r\n", 10000, CURLE_OK, 200,
       "HTTP/1.1 200 Undescribed\r\n", "OK\r\n"},
      {"no Content-Length", "HTTP/1.1 200 OK\n\nOK\nUSERID: 1\\\n", 10000, CURLE_OK, 200, "HTTP/1.1 200 OK\r\n\r\n",
       "OK\r\nUSERID: 1"},
      {"Content-Length larger than the body", "HTTP/1.1 200 OK\nContent-Length: 1000\n\nonly this\n@close\nnever\n",
       10000, CURLE_PARTIAL_FILE, 200, "Content-Length: 1000\r\n", "only this\r\n"},
      {"escapes and joined lines", "HTTP/1.1 200 OK\n@body\n\\x41\\t\\\\\\\nB\\0C\\\n", 10000, CURLE_OK, 200,
       "Content-Length: 6\r\n", std::string("A\t\\B\0C", 6)},
      {"literal @ line", "HTTP/1.1 200 OK\n@body\n@@home\n", 10000, CURLE_OK, 200, "", "@home\r\n"},
      {"stall", "@stall\n", 300, CURLE_OPERATION_TIMEDOUT, 0, "", ""},
      {"stall after the head", "HTTP/1.1 200 OK\nContent-Length: 10\n\n@stall\n", 300, CURLE_OPERATION_TIMEDOUT, 200,
       "Content-Length: 10\r\n", ""},
      {"reset in the middle", "HTTP/1.1 200 OK\nContent-Length: 100000\n\nbegin\n@reset\n", 10000, CURLE_RECV_ERROR,
       200, "Content-Length: 100000\r\n", ""},
      {"no block for the connection", "@connection 5\nHTTP/1.1 200 OK\n", 10000, CURLE_GOT_NOTHING, 0, "", ""},
      {"pauses inside a body count none of its length", "HTTP/1.1 200 OK\n@body\nOK\\\n@pause 20\n\\r\\n\n", 10000,
       CURLE_OK, 200, "Content-Length: 6\r\n", "OK\r\n\r\n"},
      {"a pause longer than the client waits", "HTTP/1.1 200 OK\n@body\nOK\\\n@pause 5000\nrest\n", 300,
       CURLE_OPERATION_TIMEDOUT, 200, "Content-Length: 8\r\n", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new responder for each case makes the request its connection 0, which is why a script with
    // only a block for connection 5 sends nothing back.
    ResponderProcess responder(c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    CurlResult r = CurlFetch(Url(responder), false, "", c.timeoutMs);
    EXPECT_EQ(r.code, c.code) << curl_easy_strerror(r.code);
    // The status stays 0 when no status line arrived, as in the plain stall.
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.head.find(c.headPart), std::string::npos) << r.head;
    // A reset may drop bytes that were still in flight; the other cases deliver all of them.
    if (c.code != CURLE_RECV_ERROR) {
      EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(responder.Stop(), 0);
  }
}

// CurlFetch opens a new connection per call, so the nth fetch meets index n - 1. The four fetches
// get blocks 0 and 1 and then the "*" block twice, which shows that it serves more than one
// connection.
TEST(Responder, EachConnectionGetsTheBlockOfItsIndex) {
  ResponderProcess responder(
      "@# the first two connections fail differently, the others succeed\n"
      "@connection 0\nHTTP/1.1 503 Busy\n@body\nbusy\n"
      "@connection 1\nHTTP/1.1 200 ok\nStatus: 404\n@body\n"
      "@connection *\nHTTP/1.1 200 OK\n@body\nOK\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  struct Expect {
    long status;
    std::string body;
  } expected[] = {{503, "busy\r\n"}, {200, ""}, {200, "OK\r\n"}, {200, "OK\r\n"}};
  for (const Expect& e : expected) {
    CurlResult r = CurlFetch(Url(responder));
    EXPECT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.body, e.body);
  }
}

TEST(Responder, LogsEveryRequestHeadAndReadsPostBodies) {
  ResponderProcess responder("HTTP/1.1 200 OK\n@body\nOK\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  EXPECT_EQ(CurlFetch(Url(responder, "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2")).code, CURLE_OK);
  // The repeated letter makes the body easy to compare as a whole with the end of the logged
  // request.
  std::string form(200000, 'f');  // larger than socket buffers: it must be read, not reset
  CurlResult post = CurlFetch(Url(responder, "/services/swi/SWI-L-GETACCESS.PHP?version=3.2"), true, form);
  EXPECT_EQ(post.code, CURLE_OK);
  EXPECT_EQ(post.body, "OK\r\n");
  // CurlFetch lets curl wait 600 seconds for "100 Continue", far beyond the 5 seconds allowed
  // here, so a responder that kept silent until the body came would make this request time out.
  CurlResult waiting = CurlFetch(Url(responder, "/services/swi/SWI-L-GETACCESS.PHP?version=3.2"), true, "a=1", 5000,
                                {"Expect: 100-continue"});
  EXPECT_EQ(waiting.code, CURLE_OK) << curl_easy_strerror(waiting.code);
  EXPECT_EQ(waiting.body, "OK\r\n");
  std::vector<std::string> heads = responder.Requests();
  // A fatal check, because the lines below index all three entries.
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_NE(heads[2].find("Expect: 100-continue\r\n"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests a prefix: the request line
  // must come first in the entry.
  EXPECT_EQ(heads[0].rfind("GET /services/swi/SWI-C-REQIDENTITY.TXT?version=3.2 HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(heads[0].find("User-Agent: standin-test/1\r\n"), std::string::npos);
  EXPECT_EQ(heads[0].substr(heads[0].size() - 4), "\r\n\r\n");
  EXPECT_EQ(heads[1].rfind("POST /services/swi/SWI-L-GETACCESS.PHP?version=3.2 HTTP/1.1\r\n", 0), 0u);
  // The body follows its head in the log, whole.
  ASSERT_GT(heads[1].size(), form.size());
  EXPECT_EQ(heads[1].substr(heads[1].size() - form.size()), form);
  // The four bytes just before the body are the blank line that ends the head.
  EXPECT_EQ(heads[1].substr(heads[1].size() - form.size() - 4, 4), "\r\n\r\n");
  // Four bytes of line ends and the three of "a=1" make the 7 compared here.
  EXPECT_EQ(heads[2].substr(heads[2].size() - 7), "\r\n\r\na=1");
}

// The scripts hold an unknown directive, an unknown escape, a connection index that is no number,
// a hex escape with one digit, and pauses with no value, a unit or a minus sign. Each must keep
// the responder from becoming ready and end it with exit code 2, where a normal stop gives 0.
TEST(Responder, RefusesABadScript) {
  for (const std::string& script : {std::string("@bogus\n"), std::string("HTTP/1.1 200 \\q\n"),
                                    std::string("@connection x\n"), std::string("bad \\x4\n"),
                                    std::string("@pause\n"), std::string("@pause 5s\n"), std::string("@pause -1\n")}) {
    SCOPED_TRACE(script);
    ResponderProcess responder(script);
    EXPECT_FALSE(responder.Ready());
    EXPECT_EQ(responder.Stop(), 2);
  }
}

}  // namespace
