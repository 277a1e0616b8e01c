// What the debug log and the context log may show of a request: never the sealed credential
// pieces p1 to p3 nor the sealed values of a form (either would let a reader of the log
// replay the request), and both logs readable by their owner alone whatever the umask.
#include "http/debug_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "http/credential_seal.h"
#include "http/request_flags.h"
#include "http/service_client.h"
#include "support/error_context.h"
#include "testkit/client_world.h"
#include "testkit/file_modes.h"
#include "testkit/standin_process.h"

namespace {

constexpr const char* kLogin = "reader@example.fr";
constexpr const char* kPassword = "Zq8vMARKERpw41";

TEST(LoggableRequests, SealedValuesAreLeftOut) {
  struct Case {
    std::string text;
    bool form;
    std::string shown;
  } cases[] = {
      {"/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2&p1=AAA&p2=BBB&p3=CCC", false,
       "/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2&p1&p2&p3"},
      {"/s/x.PHP?version=3.2&p1=AAA&extra=1", false, "/s/x.PHP?version=3.2&p1&extra=1"},
      {"/s/x.PHP?p2=x&p10=kept&xp1=kept", false, "/s/x.PHP?p2&p10=kept&xp1=kept"},
      {"/s/x.TXT?version=3.2", false, "/s/x.TXT?version=3.2"},
      {"/s/no-query", false, "/s/no-query"},
      {"mgr_email=S1\r\nS2&mgr_lname=S3&mgr_log=", true, "mgr_email&mgr_lname&mgr_log"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.form ? LoggableForm(c.text) : LoggablePath(c.text), c.shown) << c.text;
}

// The values of the p1=, p2= and p3= fields of the request line the responder logged.
std::vector<std::string> SealedPieces(const std::string& request) {
  std::vector<std::string> pieces;
  const std::string line = request.substr(0, request.find(' ', request.find(' ') + 1));
  for (const char* name : {"&p1=", "&p2=", "&p3="}) {
    size_t at = line.find(name);
    if (at == std::string::npos) continue;
    at += 4;
    pieces.push_back(line.substr(at, line.find('&', at) - at));
  }
  return pieces;
}

TEST(RequestLogs, HoldNoSealedValuesAndAreTheOwnersOnly) {
  struct Case {
    const char* name;
    bool post;
    bool answered;  // false: nothing listens, the failure goes to the context log
  } cases[] = {
      {"credentials sealed into a GET, answered", false, true},
      {"credentials sealed into a GET that cannot be sent", false, false},
      {"a sealed form posted, answered", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientWorld world;  // its folders private, as the launcher makes them
    ScopedUmask open(0);  // the logs must not take their mode from it
    world.SetDebugLevel(1);
    const std::string contextLog = Layout().LogsFolder + "/ManagerErrors_T0.log";
    TheErrorContext().SetContextLog(contextLog.c_str());
    // The stand-in writes the service's settings (its public key seals); the responder
    // answers and logs the request as it came.
    StandinProcess standin({"--write-settings", world.ProgramDir()});
    ASSERT_TRUE(standin.Ready()) << standin.Error();
    ResponderProcess responder("HTTP/1.1 200 OK\n@body\nOK\n");
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    int port = responder.Port();
    if (!c.answered) {
      ResponderProcess gone("HTTP/1.1 200 OK\n");
      port = gone.Port();
      gone.Stop();
    }
    ServiceClient client;
    client.Configure("127.0.0.1", port, kLogin, kPassword, nullptr, nullptr);
    // (The login itself is no secret: the context record names it, for the support staff.)
    std::vector<std::string> secrets = {kPassword};
    if (c.post) {
      std::string body = SealFormValue("mgr_email", kLogin) + "&" + SealFormValue("mgr_lname", "Durand");
      for (const std::string& field : {body.substr(0, body.find('&')), body.substr(body.find('&') + 1)})
        secrets.push_back(field.substr(field.find('=') + 1, 40));
      EXPECT_EQ(client.GenericPostService("swi/SWI-L-GETACCESS", RequestOptions().AddExtension(), body.c_str()), 200);
    } else {
      client.GenericGetService("swi/SWI-C-CHECKFLAGS.PHP", RequestOptions().Flags(REQ_SHOP_LOGIN | REQ_PASSWORD));
      if (c.answered) {
        ASSERT_EQ(responder.Requests().size(), 1u);
        std::vector<std::string> pieces = SealedPieces(responder.Requests()[0]);
        ASSERT_FALSE(pieces.empty());
        for (const std::string& piece : pieces) secrets.push_back(piece.substr(0, 40));
      }
    }
    TheErrorContext().SetContextLog("");

    const std::string debugLog = world.DebugLog();
    EXPECT_NE(debugLog.find("REQUEST"), std::string::npos) << debugLog;
    EXPECT_EQ(ModeOf(DebugLogPath()), 0600u);
    std::vector<std::string> logs = {debugLog};
    if (!c.answered) {
      ASSERT_TRUE(TempWorld::Exists(contextLog));
      EXPECT_EQ(ModeOf(contextLog), 0600u);
      logs.push_back(TempWorld::ReadFile(contextLog));
      EXPECT_NE(logs.back().find("CONTEXT"), std::string::npos) << logs.back();
    }
    for (const std::string& log : logs) {
      for (const char* field : {"p1=", "p2=", "p3=", "mgr_email=", "mgr_lname="})
        EXPECT_EQ(log.find(field), std::string::npos) << field << " in\n" << log;
      for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    TheErrorContext().ClearContext();
  }
}

}  // namespace
