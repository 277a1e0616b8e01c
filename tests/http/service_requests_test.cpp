// The request forms on the wire: against the stand-in service for paths and sealed
// parameters, against the scripted responder for the status rules and every failure row.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "http/credential_seal.h"
#include "http/request_flags.h"
#include "http/request_forms.h"
#include "http/service_client.h"
#include "testkit/client_world.h"
#include "testkit/standin_process.h"

namespace {

// Planted as the held reply before each scripted request: finding it afterwards shows that the
// failed request left the buffer alone.
const char* const kPrevious = "previous\r\n";

// PrepareReply zeroes the buffer and leaves a terminator behind the length, so copying the bare
// characters is enough. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void Preload(ServiceClient& client, const char* body) {
  ASSERT_TRUE(client.PrepareReply(strlen(body)));
  memcpy(client.replyBuffer, body, strlen(body));
}

// Cut by replyLength and not at the first zero byte, so a binary body such as "A\0B\xff" compares
// with all four bytes. No buffer or a negative length gives an empty string.
std::string Body(const ServiceClient& client) {
  return client.replyBuffer ? std::string(client.replyBuffer, static_cast<size_t>(std::max(client.replyLength, 0)))
                            : std::string();
}

class StandinRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = std::make_unique<StandinProcess>(std::vector<std::string>{"--write-settings", world_.ProgramDir()});
    ASSERT_TRUE(standin_->Ready()) << standin_->Error();
    // The nulls keep the device id and version the client was constructed with, and the credential
    // test builds its expected text from them.
    client_.Configure("127.0.0.1", standin_->Port(), "reader@example.fr", "0123456789abcdef0123456789abcdef",
                      nullptr, nullptr);
  }
  // The fields the stand-in logged for the one request of the test.
  std::vector<std::string> OnlyRequest() {
    auto all = standin_->RequestFields();
    // More or fewer than one request fails the test here, and the four empty strings keep callers'
    // indexes 0 to 3 valid when the log is empty. The fields are method, target, opened
    // credentials or form, and User-Agent.
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? std::vector<std::string>(4) : all.back();
  }

  ClientWorld world_;
  std::unique_ptr<StandinProcess> standin_;
  ServiceClient client_;
};

TEST_F(StandinRequests, Paths) {
  struct Case {
    const char* name;
    bool addExtension;
    const char* extra;
    const char* target;
  } cases[] = {
      {"swi/SWI-C-REQIDENTITY.TXT", true, nullptr, "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2"},
      {"swi/SWI-C-REQIDENTITY", true, nullptr, "/services/swi/SWI-C-REQIDENTITY.PHP?version=3.2"},
      {"swi/SWI-C-REQIDENTITY.TXT", false, "id=7", "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2&id=7"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(standin_->ClearRequests());
    // The extension is added only where the name has none: "SWI-C-REQIDENTITY" gains ".PHP", while
    // the ".TXT" name stays as it is. Extra query text follows the version after an "&".
    EXPECT_EQ(client_.GenericGetService(c.name, RequestOptions().ExtraQuery(c.extra).AddExtension(c.addExtension)), 200) << c.target;
    std::vector<std::string> request = OnlyRequest();
    EXPECT_EQ(request[0], "GET");
    EXPECT_EQ(request[1], c.target);
    EXPECT_EQ(request[3].rfind("PellanorManager/", 0), 0u) << request[3];
    EXPECT_STREQ(client_.FirstLine(), "OK");
    EXPECT_EQ(client_.lastFailure, 0);
    EXPECT_EQ(client_.connectHandle, nullptr);  // one session per request
    EXPECT_EQ(client_.internetHandle, nullptr);
  }
}

TEST_F(StandinRequests, SealedParametersOpenToTheCredentialText) {
  const std::string device = client_.deviceId;
  const std::string longLogin(300, 'l');
  struct Case {
    const char* name;
    const char* login;
    const char* shop;
    int shopId;
    int flags;
    // What the service gets after opening p1, p2 and p3 and joining them. The last row puts a
    // chunk at 258 / 3 = 86 characters: the second text, 64 long, needs p1 alone, and the first,
    // 17 + 1 + 32 + 1 + 64 + 4 + 7 = 126 with a 64-digit device id, needs two.
    std::string text;
    const char* pieces;
  } cases[] = {
      {"login, password, device, auto", "reader@example.fr", "Pellanor", 0, 0x0807,
       "reader@example.fr/0123456789abcdef0123456789abcdef/" + device + "/1.0/AUTO:5", "&p1&p2"},
      {"shop id, encoded", "a@b.fr", "Pellanor", 12, REQ_SHOP_LOGIN | REQ_ENCODE,
       "u/BSHOPID:12/login:a%40b.fr;pwd:0123456789abcdef0123456789abcdef", "&p1"},
      {"longer than three chunks: the rest is not sent", longLogin.c_str(), "Pellanor", 0, REQ_SHOP_LOGIN,
       std::string(258, 'l'), "&p1&p2&p3"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(standin_->ClearRequests());
    // The client is shared by the rows, so each sets login, shop name and shop id again; the
    // password from SetUp stays.
    client_.SetLogin(c.login);
    client_.SetShopName(c.shop);
    client_.SetShopId(c.shopId);
    client_.SetAutoValue(5);
    EXPECT_EQ(client_.GenericGetService("swi/SWI-C-CHECKFLAGS.PHP", RequestOptions().Flags(c.flags)), 200) << c.name;
    std::vector<std::string> request = OnlyRequest();
    // The logged target shows the parameters by name only; their sealed values are checked through
    // the opened text in the next field.
    EXPECT_EQ(request[1], std::string("/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2") + c.pieces) << c.name;
    EXPECT_EQ(request[2], c.text) << c.name;
  }
}

TEST_F(StandinRequests, PostCarriesItsFormAndStoresTheReply) {
  // Each value is sealed on its own and the results are joined afterwards, so the "&" between them
  // stays outside the sealing.
  std::string body = SealFormValue("email", "reader@example.fr") + "&" + SealFormValue("shopid", "2");
  EXPECT_EQ(client_.GenericPostService("swi/SWI-L-GETACCESS", RequestOptions().ExtraQuery("x=1").AddExtension(), body.c_str()), 200);
  std::vector<std::string> request = OnlyRequest();
  EXPECT_EQ(request[0], "POST");
  EXPECT_EQ(request[1], "/services/swi/SWI-L-GETACCESS.PHP?version=3.2&x=1");
  EXPECT_NE(request[2].find("reader@example.fr"), std::string::npos) << request[2];
  ASSERT_NE(client_.FirstLine(), nullptr);
  EXPECT_EQ(std::string(client_.currentLine).rfind("ERROR;", 0), 0u);  // fields missing, but answered
}

TEST_F(StandinRequests, DebugLogLevels) {
  struct Case {
    int level;
    bool badHost;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {0, false, {}, {"REQUEST"}},
      {0, true, {}, {"FAILED"}},
      {1, false, {"REQUEST:\r\nhttp://127.0.0.1:"}, {"INTERNET OPEN done", "CONNECT ok"}},
      {1, true, {">>>>> Connect : INTERNET CONNECT FAILED !! "}, {"INTERNET OPEN done"}},
      {2, false,
       {">>>>> Connect : INTERNET OPEN done", ">>>>> Connect : NO OPTIONS SET ",
        ">>>>> Connect : INTERNET CONNECT ok not null ", "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2"},
       {"FAILED"}},
  };
  for (const Case& c : cases) {
    std::remove(DebugLogPath().c_str());
    // The old log is gone and the level is set before the client exists, so whatever the row finds
    // was written by this client at this level.
    world_.SetDebugLevel(c.level);
    ServiceClient client;
    // An empty host makes the connect step fail, which is how the failure text gets into the log
    // at level 1 and stays out at level 0.
    client.Configure(c.badHost ? "" : "127.0.0.1", standin_->Port(), nullptr, nullptr, nullptr, nullptr);
    client.GenericGetService("swi/SWI-C-REQIDENTITY.TXT", RequestOptions());
    const std::string log = world_.DebugLog();
    // At level 0 the file must not even be created; an empty log text alone could not tell that
    // apart.
    if (c.level == 0) {
      EXPECT_FALSE(TempWorld::Exists(DebugLogPath())) << log;
    }
    for (const char* text : c.present) EXPECT_NE(log.find(text), std::string::npos) << c.level << " " << text;
    for (const char* text : c.absent) EXPECT_EQ(log.find(text), std::string::npos) << c.level << " " << text;
  }
}

// The longest path that fits the area goes out whole; one byte more is refused unsent.
TEST(WireRequests, PathAreaBoundary) {
  ClientWorld world;
  const std::string head = "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2&";
  for (size_t pathLength : {kPathAreaSize - 1, kPathAreaSize}) {
    ResponderProcess responder("HTTP/1.1 200 OK\n@body\nOK");
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    ServiceClient client;
    client.Configure("127.0.0.1", responder.Port(), nullptr, nullptr, nullptr, nullptr);
    // The 2 is the length of "q=", so head and extra together are exactly pathLength bytes: the
    // head has 48, which leaves pathLength - 50 letters.
    std::string extra = "q=" + std::string(pathLength - head.size() - 2, 'a');
    int status = client.GenericGetService("swi/SWI-C-REQIDENTITY.TXT", RequestOptions().ExtraQuery(extra.c_str()));
    bool sent = pathLength < kPathAreaSize;
    EXPECT_EQ(status, sent ? 200 : 501) << pathLength;
    EXPECT_EQ(client.lastFailure, sent ? 0 : SERR_OpenRequest) << pathLength;
    std::vector<std::string> requests = responder.Requests();
    ASSERT_EQ(requests.size(), sent ? 1u : 0u) << pathLength;
    if (sent) {
      EXPECT_EQ(requests[0].rfind("GET " + head + extra + " HTTP/1.1\r\n", 0), 0u);
    }
  }
}

// Every status rule and failure row of both forms, each against its own scripted reply.
TEST(WireRequests, StatusRulesAndFailureRows) {
  ClientWorld world;
  // The "@stall" rows end only through the timeout, so one second bounds how long each takes.
  world.SetService("TimeoutMs", "1000");
  const int closedPort = ClosedLoopbackPort();
  enum Target { kScript, kClosedPort, kNoHost };
  struct Case {
    const char* name;
    bool post;
    Target target;
    // In the scripts a body line arrives with its line end, "OK" as "OK\r\n", unless it ends in a
    // backslash: "x\" arrives as just "x".
    std::string script;
    int status;
    const char* statusText;
    int lastFailure;
    std::string body;                  // the reply held afterwards
    const char* scriptName = nullptr;  // the script asked for, when not the usual one
  } cases[] = {
      {"placeholder ok takes the Status header", false, kScript,
       "HTTP/1.1 200 ok\nStatus: 404 Not found\n@body\nx\\", 404, "Not", 0, "x"},
      {"OK counts as the placeholder too", false, kScript, "HTTP/1.1 200 OK\nStatus: 404 Not found\n@body\nx\\", 404,
       "Not", 0, "x"},
      {"Undescribed with a status alone", false, kScript, "HTTP/1.1 200 Undescribed\nStatus: 302\n@body\nx\\", 302,
       "Undescribed", 0, "x"},
      {"another reason phrase keeps its own code", false, kScript, "HTTP/1.1 200 Fine\nStatus: 404 Not\n@body\nx\\",
       200, "Fine", 0, "x"},
      {"placeholder without Status header", false, kScript, "HTTP/1.1 200 ok\n@body\nOK", 200, "ok", 0, "OK\r\n"},
      {"reason phrase exactly as sent", false, kScript, "HTTP/1.1 403 Not for  you\n@body\nERROR;refused\\", 403,
       "Not for  you", 0, "ERROR;refused"},
      {"Status header without a number gives status 0, no body read", false, kScript,
       "HTTP/1.1 200 ok\nStatus: none\n@body\nOK", 0, "ok", 0, ""},
      {"binary body kept whole", false, kScript, "HTTP/1.1 200 OK\n@body\nA\\0B\\xff\\\n", 200, "OK", 0,
       std::string("A\0B\xff", 4)},
      {"GET without Content-Length stores no body, and holds none", false, kScript, "HTTP/1.1 200 OK\n\nOK", 200,
       "OK", SERR_QueryInfo, ""},
      {"GET with Content-Length 0", false, kScript, "HTTP/1.1 200 OK\n@body\n", 502, "OK",
       SERR_EmptyContent, ""},
      {"GET body announced too large to take in", false, kScript, "HTTP/1.1 200 OK\nContent-Length: 900000000\n\nx",
       200, "OK", SERR_Alloc, ""},
      {"GET body shorter than announced, then close: what came is the reply", false, kScript,
       "HTTP/1.1 200 OK\nContent-Length: 1000\n\nonly this", 200, "OK", 0, "only this\r\n"},
      {"GET to a stalled server", false, kScript, "@stall", 501, "", SERR_SendRequest, kPrevious},
      {"GET reset by the server", false, kScript, "@reset", 501, "", SERR_SendRequest, kPrevious},
      {"GET answered with no HTTP at all", false, kScript, "garbage\n", 501, "", SERR_SendRequest, kPrevious},
      {"GET to a closed port", false, kClosedPort, "", 501, "", SERR_SendRequest, kPrevious},
      {"GET without a host", false, kNoHost, "", 501, "", SERR_InternetConnect, kPrevious},
      {"GET of a name that cannot go on the request line", false, kScript, "HTTP/1.1 200 OK\n@body\nOK", 501, "",
       SERR_OpenRequest, kPrevious, "swi/two words"},
      {"POST of a name that cannot go on the request line", true, kScript, "HTTP/1.1 200 OK\n@body\nOK", 501, "",
       SERR_HTTPOpenRequest, kPrevious, "swi/two words"},
      {"POST stores its reply", true, kScript, "HTTP/1.1 200 OK\n@body\nOK\r\n", 200, "OK", 0, "OK\r\n"},
      {"POST without Content-Length: nothing reported, no body held", true, kScript, "HTTP/1.1 200 OK\n\nOK", 200,
       "OK", 0, ""},
      {"POST with Content-Length 0: nothing reported, no body held", true, kScript, "HTTP/1.1 200 OK\n@body\n", 200,
       "OK", 0, ""},
      {"POST body announced too large", true, kScript, "HTTP/1.1 200 OK\nContent-Length: 900000000\n\nx", 200, "OK",
       0, ""},
      {"POST body shorter than announced: what came is the reply", true, kScript,
       "HTTP/1.1 200 OK\nContent-Length: 50\n\nshort", 200, "OK", 0, "short\r\n"},
      {"POST to a stalled server", true, kScript, "@stall", 501, "", SERR_SendRequest, kPrevious},
      {"POST to a closed port", true, kClosedPort, "", 501, "", SERR_SendRequest, kPrevious},
      {"POST without a host", true, kNoHost, "", 501, "", SERR_InternetConnect, kPrevious},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ResponderProcess> responder;
    int port = closedPort;
    if (c.target == kScript) {
      // A fresh responder per row, so its request count covers this row alone. The closed-port and
      // no-host rows run without one.
      responder = std::make_unique<ResponderProcess>(c.script);
      ASSERT_TRUE(responder->Ready()) << responder->Error();
      port = responder->Port();
    }
    ServiceClient client;
    client.Configure(c.target == kNoHost ? "" : "127.0.0.1", port, "reader@example.fr", "pw", nullptr, nullptr);
    // Preloaded before each request so a row can tell three outcomes apart: a new body, a buffer
    // emptied by an answer without one, and the old text after a failure before any answer.
    Preload(client, kPrevious);
    const char* script = c.scriptName ? c.scriptName : c.post ? "swi/SWI-L-GETACCESS" : "swi/SWI-C-REQIDENTITY.TXT";
    int status = c.post ? client.GenericPostService(script, RequestOptions().AddExtension(), "a=1")
                        : client.GenericGetService(script, RequestOptions());
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(client.httpStatus, c.status) << c.name;
    EXPECT_STREQ(client.statusText, c.statusText) << c.name;
    // The forms differ for the same reply: without Content-Length a GET records SERR_QueryInfo and
    // a POST records 0, and with Content-Length 0 a GET turns the status into 502 while a POST
    // keeps 200.
    EXPECT_EQ(client.lastFailure, c.lastFailure) << c.name;
    EXPECT_EQ(Body(client), c.body) << c.name;
    // The zero behind the body lets it be read as C text too, though replyLength is what counts
    // for binary bodies.
    if (client.replyLength > 0) {
      EXPECT_EQ(client.replyBuffer[client.replyLength], '\0') << c.name;
    }
    EXPECT_EQ(client.connectHandle, nullptr) << c.name;
    if (responder && c.script != "@stall" && c.script != "@reset") {
      // Rows with a scriptName are refused before sending, since a space would split the request
      // line, so the responder must have seen no request.
      EXPECT_EQ(responder->Requests().size(), c.scriptName ? 0u : 1u) << c.name;
    }
  }
}

}  // namespace
