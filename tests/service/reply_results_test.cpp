// What the replies of the service do, pinned by their results: each table gives a reply (a
// responder script) and the values it must leave, written out by hand. Requests reach the
// scripted responder directly, or, where the request goes to a named host on port 80 (the
// switch hosts, the access request), through it as the HTTP proxy of the environment, so
// that the host each request was meant for can be read from its head. Sealed parameters
// are opened with the test's own private key.
#include <gtest/gtest.h>

#include "step_words.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/settings_keys.h"
#include "platform/crypto.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "support/error_context.h"
#include "testkit/rsa_test_key.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/world_layout.h"

namespace fs = std::filesystem;

namespace {

const std::string kLoginKey = "0123456789ABCDEF";
const std::string kLoginIv = "fedcba9876543210";

// The value of a header in a request head; empty when absent.
std::string Header(const std::string& head, const std::string& name) {
  size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return std::string();
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

// The request line's target.
std::string Target(const std::string& head) {
  size_t from = head.find(' ') + 1;
  return head.substr(from, head.find(' ', from) - from);
}

// The value of one query parameter of the request line; empty when absent.
std::string QueryValue(const std::string& head, const std::string& name) {
  const std::string target = Target(head);
  for (size_t at = target.find('?'); at != std::string::npos; at = target.find('&', at + 1)) {
    if (target.compare(at + 1, name.size() + 1, name + "=") == 0) {
      size_t from = at + name.size() + 2;
      return target.substr(from, target.find('&', from) - from);
    }
  }
  return std::string();
}

// The request's body: what follows the empty line of its head.
std::string BodyOf(const std::string& request) {
  size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}

// The lines of a log file without their date stamps and line ends.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "[YYYY/MM/DD - hh:mm:ss]: "
    if (line.size() >= 25 && line[0] == '[' && line.compare(22, 3, "]: ") == 0) line = line.substr(25);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// An "ADDACCOUNT" value as the service writes it: shop id, hexadecimal shop name, login
// and password enciphered with the login-exchange key and filled with zero bytes.
std::string HandOver(int shopId, const std::string& shop, const std::string& login, const std::string& password) {
  auto enciphered = [](std::string text) {
    text.resize((text.size() + 15) / 16 * 16, '\0');
    std::string cipher;
    Aes128CbcEncryptNoPad(kLoginKey.data(), kLoginIv.data(), text, &cipher);
    return HexText(cipher.data(), cipher.size());
  };
  return std::to_string(shopId) + "/" + HexText(shop.data(), shop.size()) + "/" + enciphered(login) + "/" +
         enciphered(password);
}

// A responder block: a status line, then the body lines, each sent with CR LF.
std::string Reply(const std::string& statusLine, const std::string& bodyLines) {
  return statusLine + "\n@body\n" + bodyLines + (bodyLines.empty() ? "" : "\n");
}

class ReplyResults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = new RsaTestKey; }
  static void TearDownTestSuite() {
    delete key_;
    key_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(key_->Ok());
    settings_ = world_.DataHome() + "/Pellanor/settings";
    fs::create_directories(settings_);
    fs::create_directories(world_.DataHome() + "/pellanor/logs");
    fs::create_directories(world_.ProgramDir() + "settings");
    world_.WriteFile(world_.ProgramDir() + "launcher.ini",
                     "[Service]\r\nSwitchHost=switch.test\r\nSwitchHostPattern=switch%d.test\r\n"
                     "LogisticsHost=logistics.test\r\nUpdateHost=update.test\r\nPublicKey=" +
                         key_->ModulusHex() + "\r\nLoginKey=" + kLoginKey + "\r\nLoginIV=" + kLoginIv +
                         "\r\nTimeoutMs=5000\r\n");
    layout_ = std::make_unique<WorldLayout>(world_);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    TheErrorContext().ClearContext();
  }

  void TearDown() override {
    unsetenv("http_proxy");
    TheErrorContext().ClearContext();
  }

  // The base copy of client.ini, where the stand-in and the demo put their settings.
  void ClientIni(const std::string& text) const { world_.WriteFile(world_.ProgramDir() + "settings/client.ini", text); }
  void DebugOn(const std::string& more = "") const { ClientIni("[Manager]\r\nDebug=1\r\n" + more); }
  std::string UserClientIni() const { return ReadIfThere(settings_ + "/client.ini"); }
  std::string ServicesIni() const { return ReadIfThere(settings_ + "/services.ini"); }
  std::vector<std::string> DebugLog() const { return LogLines(ReadIfThere(DebugLogPath())); }
  // The debug log from the first rejected-reply line on, without the request trace (the
  // "REQUEST:" lines and the address lines), which is another subject's.
  std::vector<std::string> RejectedReplyLog() const {
    std::vector<std::string> kept;
    for (const std::string& line : DebugLog()) {
      if (kept.empty() && line.rfind("<<<< ", 0) != 0) continue;
      if (line.rfind("REQUEST:", 0) == 0 || line.rfind("http://", 0) == 0 || line.rfind("https://", 0) == 0) continue;
      kept.push_back(line);
    }
    return kept;
  }
  static std::string ReadIfThere(const std::string& path) {
    return TempWorld::Exists(path) ? TempWorld::ReadFile(path) : std::string();
  }
  // Every request for a named host goes to the responder, as to an HTTP proxy.
  static void ProxyThrough(const ResponderProcess& responder) {
    setenv("http_proxy", ("http://" + responder.HostPort()).c_str(), 1);
  }

  static Account CallerAccount(const std::string& login) {
    Account a;
    a.login = login;
    a.SetPassword("Trevan2026!");
    a.shopId = 2;
    a.userId = 12;
    // 0x8000 and 0x2 survive a check; 0x8, 0x20 and 0x800 are cleared at its start.
    a.flags = 0x8000 | 0x2 | 0x8 | 0x20 | 0x800;
    return a;
  }

  static RsaTestKey* key_;
  TempWorld world_;
  std::string settings_;
  std::unique_ptr<WorldLayout> layout_;
};
RsaTestKey* ReplyResults::key_ = nullptr;

// The switch hosts a check tries, in order, for the three switch indexes (the byte sum of
// the login modulo 3, plus 1), and when it stops.
TEST_F(ReplyResults, CheckFlagsTriesTheSwitchHostsInItsOrder) {
  const std::string notFound = Reply("HTTP/1.1 404 Not Found", "ERROR;unknown");
  const std::string noStatus = "HTTP/1.1 200 ok\nStatus: none\n@body\nOK\n";
  struct Case {
    const char* name;
    std::string login;
    std::string script;
    const char* swiServer;  // client.ini "TestServer" / "SWIserver", or none
    std::vector<std::string> hosts;
    int flags;
    int lastStatusFlags;
  } cases[] = {
      {"sum 99 (index 1)", "c", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch1.test", "switch2.test", "switch.test"}, 0x8003, 0x180},
      {"sum 97 (index 2): the default host twice, never host 3", "a", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch2.test", "switch.test", "switch1.test"}, 0x8003, 0x180},
      {"sum 98 (index 3)", "b", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch3.test", "switch1.test", "switch2.test"}, 0x8003, 0x180},
      {"a byte above 127 counts as 233 (index 3)", "\xe9", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch3.test", "switch1.test", "switch2.test"}, 0x8003, 0x180},
      {"the sum of several bytes: 97 + 98 = 195 (index 1)", "ab", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch1.test", "switch2.test", "switch.test"}, 0x8003, 0x180},
      {"an empty login (index 1)", "", "@connection *\n" + notFound, nullptr,
       {"switch.test", "switch1.test", "switch2.test", "switch.test"}, 0x8003, 0x180},
      {"a 200 ends the walk", "a", "@connection *\n" + Reply("HTTP/1.1 404 Not Found", "") + "@connection 1\n" +
           Reply("HTTP/1.1 200 OK", "OK"), nullptr,
       {"switch.test", "switch2.test"}, 0x800B, 0},
      {"no host gives a status", "c", "", nullptr,
       {"switch.test", "switch1.test", "switch2.test", "switch.test"}, 0x8002, 0},
      {"the last host without status, earlier ones answered", "c",
       "@connection *\n" + notFound + "@connection 3\n" + noStatus, nullptr,
       {"switch.test", "switch1.test", "switch2.test", "switch.test"}, 0x8803, 0x980},
      {"the SWIserver override is asked once", "c", "@connection *\n" + notFound, "override.test:8080",
       {"override.test:8080"}, 0x8003, 0x180},
      {"an override without port uses 80", "c", "@connection *\n" + notFound, "override.test",
       {"override.test"}, 0x8003, 0x180},
      {"an override with port 0 uses 80", "c", "@connection *\n" + notFound, "override.test:0",
       {"override.test"}, 0x8003, 0x180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResponderProcess responder(c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    ProxyThrough(responder);
    ClientIni(c.swiServer ? std::string("[TestServer]\r\nSWIserver=") + c.swiServer + "\r\n" : std::string());
    ServerDirectory dir;
    Account account = CallerAccount(c.login);
    EXPECT_EQ(dir.SwiCheckFlags(&account).accountFlags, c.flags);
    EXPECT_EQ(account.flags, c.flags);
    EXPECT_EQ(account.lastStatusFlags, c.lastStatusFlags);
    std::vector<std::string> hosts;
    for (const std::string& request : responder.Requests()) {
      hosts.push_back(Header(request, "Host"));
      EXPECT_NE(Target(request).find("/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2&p1="), std::string::npos)
          << Target(request);
    }
    EXPECT_EQ(hosts, c.hosts);
  }
}

// Every key of a check-flags reply with the value it sets. The account comes in with user
// id 12, beta level 0 and flags 0x802A; the check keeps 0x8000 and 0x2, and a host that
// answered 200 adds 0x1.
TEST_F(ReplyResults, CheckFlagsReplyKeysSetTheirValues) {
  struct Case {
    const char* name;
    std::string body;  // reply lines after the status line "HTTP/1.1 200 OK"
    int flags;
    int lastStatusFlags;
    const char* drmHost;
    int drmPort;
    int userId;
    int betaLevel;      // of the account and of the three clients
    const char* updateHost;  // of the account, the update entry and the update client; "" unchanged
    int updatePort;
    const char* debug;  // client.ini user copy "Manager" / "Debug" afterwards, or none
  } cases[] = {
      {"OK alone", "OK", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"lower-case ok", "ok\nUSERID: 77", 0x800B, 0, "", 80, 77, 0, "", 80, nullptr},
      {"OK with a trailing blank is not the OK line", "OK \nUSERID: 77", 0x8003, 0x180, "", 80, 12, 0, "", 80,
       nullptr},
      {"no OK line", "ERROR;unknown\nUSERID: 77", 0x8003, 0x180, "", 80, 12, 0, "", 80, nullptr},
      {"lines before OK are skipped", "ERROR;x\nUSERID: 5\nOK\nUSERID: 6", 0x800B, 0, "", 80, 6, 0, "", 80, nullptr},
      {"a body of exactly OK is too short to hold a line", "OK\\", 0x8003, 0x180, "", 80, 12, 0, "", 80, nullptr},
      {"a last line without CR LF is read", "OK\nUSERID: 61\\", 0x800B, 0, "", 80, 61, 0, "", 80, nullptr},
      {"DRMSERVER host and port", "OK\nDRMSERVER: drm.example:8080", 0x800B, 0, "drm.example", 8080, 12, 0, "", 80,
       nullptr},
      {"DRMSERVER without port", "OK\nDRMSERVER: drm.example", 0x800B, 0, "drm.example", 80, 12, 0, "", 80, nullptr},
      {"DRMSERVER with an empty port", "OK\nDRMSERVER: drm.example:", 0x800B, 0, "drm.example", 80, 12, 0, "", 80,
       nullptr},
      {"DRMSERVER with port 0", "OK\nDRMSERVER: drm.example:0", 0x800B, 0, "drm.example", 0, 12, 0, "", 80, nullptr},
      {"USERID 0 keeps the known id", "OK\nUSERID: 0", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"USERID not numeric counts as 0", "OK\nUSERID: abc", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"USERID negative", "OK\nUSERID: -5", 0x800B, 0, "", 80, -5, 0, "", 80, nullptr},
      {"USERID with blanks around key and value", "OK\n  USERID  :   88  ", 0x800B, 0, "", 80, 88, 0, "", 80,
       nullptr},
      {"REFRESH 1", "OK\nREFRESH: 1", 0x802B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"REFRESH 0", "OK\nREFRESH: 0", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"COMEBACK 2", "OK\nCOMEBACK: 2", 0x820B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"COMEBACK 0", "OK\nCOMEBACK: 0", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"REQLOGIN 1", "OK\nREQLOGIN: 1", 0x1800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"REQLOGIN 0", "OK\nREQLOGIN: 0", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"CATALOG 1", "OK\nCATALOG: 1", 0x840B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"CATALOG 0", "OK\nCATALOG: 0", 0x800B, 0, "", 80, 12, 0, "", 80, nullptr},
      {"DEBUGLEVEL written as its text", "OK\nDEBUGLEVEL: 3", 0x800B, 0, "", 80, 12, 0, "", 80, "3"},
      {"BETALEVEL", "OK\nBETALEVEL: 4", 0x800B, 0, "", 80, 12, 4, "", 80, nullptr},
      {"UPDATESERVER host and port", "OK\nUPDATESERVER: upd.example:8181", 0x800B, 0, "", 80, 12, 0, "upd.example",
       8181, nullptr},
      {"UPDATESERVER without port", "OK\nUPDATESERVER: upd.example", 0x800B, 0, "", 80, 12, 0, "upd.example", 80,
       nullptr},
      {"CHECKUPDATE and SENDLOGS have no effect", "OK\nCHECKUPDATE: 1\nSENDLOGS: 1", 0x800B, 0, "", 80, 12, 0, "", 80,
       nullptr},
      {"keys are compared with case", "OK\nuserid: 5\nRefresh: 1\nDrmServer: x:1", 0x800B, 0, "", 80, 12, 0, "", 80,
       nullptr},
      {"every flag at once", "OK\nREFRESH: 1\nCOMEBACK: 1\nREQLOGIN: 1\nCATALOG: 1", 0x1862B, 0, "", 80, 12, 0, "",
       80, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResponderProcess responder(Reply("HTTP/1.1 200 OK", c.body));
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    fs::remove(settings_ + "/client.ini");
    ClientIni("[TestServer]\r\nSWIserver=" + responder.HostPort() + "\r\n");
    ServerDirectory dir;
    Account account = CallerAccount("lecteur@trevan.example");
    account.drmHost = "stale.example";  // a check starts from no DRM server
    account.drmPort = 1234;
    EXPECT_EQ(dir.SwiCheckFlags(&account).accountFlags, c.flags);
    EXPECT_EQ(account.lastStatusFlags, c.lastStatusFlags);
    EXPECT_NE(account.lastStatusDate.year, 0);
    EXPECT_EQ(account.drmHost, c.drmHost);
    EXPECT_EQ(account.drmPort, c.drmPort);
    EXPECT_EQ(account.userId, c.userId);
    EXPECT_EQ(account.betaLevel, c.betaLevel);
    EXPECT_EQ(dir.switchClient.betaLevel, c.betaLevel);
    EXPECT_EQ(dir.updateClient.betaLevel, c.betaLevel);
    EXPECT_EQ(dir.defaultClient.betaLevel, c.betaLevel);
    EXPECT_EQ(account.updateHost, c.updateHost);
    if (*c.updateHost) {
      EXPECT_EQ(account.updatePort, c.updatePort);
      EXPECT_EQ(dir.updateEntry.host, c.updateHost);
      EXPECT_EQ(dir.updateEntry.port, c.updatePort);
      EXPECT_STREQ(dir.updateClient.host, c.updateHost);
      EXPECT_EQ(dir.updateClient.port, c.updatePort);
    } else {
      EXPECT_EQ(account.updatePort, 80);
      EXPECT_EQ(dir.updateEntry.host, "");
    }
    const std::string userCopy = UserClientIni();
    if (c.debug) {
      EXPECT_EQ(userCopy, std::string("[Manager]\r\nDebug=") + c.debug + "\r\n");
    } else {
      EXPECT_EQ(userCopy, "");
    }
    EXPECT_EQ(responder.Requests().size(), 1u);
  }
}

// A check-flags reply whose Content-Length overstates its body (400 announced, the lines
// sent, then the connection closed): what came is the reply, and the login is known.
TEST_F(ReplyResults, CheckFlagsReadsAReplyCutBeforeItsAnnouncedLength) {
  ResponderProcess responder("HTTP/1.1 200 OK\nContent-Length: 400\n\nOK\nDRMSERVER: drm.example:8080\nUSERID: 61\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  ClientIni("[TestServer]\r\nSWIserver=" + responder.HostPort() + "\r\n");
  ServerDirectory dir;
  Account account = CallerAccount("lecteur@trevan.example");
  EXPECT_EQ(dir.SwiCheckFlags(&account).accountFlags, 0x800B);
  EXPECT_EQ(account.drmHost, "drm.example");
  EXPECT_EQ(account.drmPort, 8080);
  EXPECT_EQ(account.userId, 61);
  EXPECT_EQ(responder.Requests().size(), 1u);
}

// The outcome of the last attempt in the account's last status, and the log line of a
// reply that was not accepted (debugging on: client.ini "Manager" / "Debug" = 1).
TEST_F(ReplyResults, CheckFlagsLastStatusAndTheRejectedReplyLog) {
  struct Case {
    const char* name;
    std::string script;  // empty: the override names a port where nothing answers
    int flags;
    int lastStatusFlags;
    std::vector<std::string> log;  // ManagerDebug.LOG afterwards, without date stamps
  } cases[] = {
      {"status 0: the reason phrase ok and a Status header without number",
       "HTTP/1.1 200 ok\nStatus: none\n@body\nOK\nUSERID: 5\n", 0x8802, 0x800, {}},
      {"refused with 404: the reply as sent, one entry per line",
       Reply("HTTP/1.1 404 Not Found", "ERROR;unknown\nsecond line"), 0x8003, 0x180,
       {"<<<< SWILOGIN failed - reply is:", "ERROR;unknown", "second line"}},
      {"200 without OK: the line ends the reading took show as ??",
       Reply("HTTP/1.1 200 OK", "ERROR;unknown\nsecond line"), 0x8003, 0x180,
       {"<<<< SWILOGIN failed - reply is:", "ERROR;unknown??second line??"}},
      {"200 without OK: a handed-over account read already still shows its field names only",
       Reply("HTTP/1.1 200 OK", "ERROR;unknown\nADDACCOUNT: 7/4c6962/0011aabb/ccdd2233"), 0x8003, 0x180,
       {"<<<< SWILOGIN failed - reply is:", "ERROR;unknown??ADDACCOUNT: BShopID/BShop/Login/Password??"}},
      {"control bytes and bytes from 0x80 show as ?", Reply("HTTP/1.1 403 Forbidden", "ERROR;\\x01caf\\xe9\\ttab"),
       0x8003, 0x180, {"<<<< SWILOGIN failed - reply is:", "ERROR;?caf??tab"}},
      {"no answer at all: no reply to show", "", 0x8002, 0, {}},
      {"accepted: nothing logged", Reply("HTTP/1.1 200 OK", "OK\nUSERID: 5"), 0x800B, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DebugLogPath());
    std::unique_ptr<ResponderProcess> responder;
    std::string server;
    if (c.script.empty()) {
      ResponderProcess gone("");
      server = gone.HostPort();
    } else {
      responder = std::make_unique<ResponderProcess>(c.script);
      ASSERT_TRUE(responder->Ready()) << responder->Error();
      server = responder->HostPort();
    }
    DebugOn("[TestServer]\r\nSWIserver=" + server + "\r\n");
    ServerDirectory dir;
    Account account = CallerAccount("lecteur@trevan.example");
    EXPECT_EQ(dir.SwiCheckFlags(&account).accountFlags, c.flags);
    EXPECT_EQ(account.lastStatusFlags, c.lastStatusFlags);
    EXPECT_EQ(RejectedReplyLog(), c.log);
  }
}

// The credential text a request carried in its sealed parameters p1 to p3.
std::string OpenedCredentials(const RsaTestKey& key, const std::string& request) {
  std::string sealed;
  for (const char* name : {"p1", "p2", "p3"}) sealed += QueryValue(request, name);
  std::string text;
  EXPECT_TRUE(key.OpenSealed(sealed, &text)) << Target(request);
  return text;
}

// The login reply: what each key sets on the account, the handed-over accounts stored in
// services.ini and their acknowledgements, in reply order. The account comes in with user
// id 12, shop "Pellanor" and shop id 2; md5("Trevan2026!") is b8cd7b98...
TEST_F(ReplyResults, LoginReplyKeysAndHandedOverAccounts) {
  const std::string lecteur = HandOver(7, "Librairie Trevan", "lecteur@trevan.example", "0123456789abcdef0123456789abcdef");
  const std::string second = HandOver(9, "Bouquinerie", "second@trevan.example", "fedcba9876543210fedcba9876543210");
  const std::string storedBefore =
      "[ZRN1]\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=LECTEUR@trevan.example\r\nPassword=11111111111111111111111111111111\r\n"
      "PasswordLen=8\r\nUserID=99\r\nLastStatusDate=2026-01-02 03:04:05\r\nBShop=librairie trevan\r\nBShopID=3\r\n"
      "LastStatusFlags=0\r\n";
  struct Case {
    const char* name;
    std::string reply;  // the login request's reply block
    std::string servicesBefore;
    int result;
    int userId;
    const char* shopName;
    int shopId;
    int flags;  // the account's flags afterwards (it comes in with 0x8000)
    std::string servicesAfter;
    std::vector<std::string> acks;  // credential texts of the acknowledgements, in order
    std::vector<std::string> log;   // rejected-reply log
  } cases[] = {
      {"USERID 0 sets 0", Reply("HTTP/1.1 200 OK", "OK\nUSERID: 0"), "", 1, 0, "Pellanor", 2, 0x8012, "", {}, {}},
      {"USERID, BSHOP and BSHOPID", Reply("HTTP/1.1 200 OK", "OK\nUSERID: 4242\nBSHOP: Trevan\nBSHOPID: 9"), "", 1,
       4242, "Trevan", 9, 0x8012, "", {}, {}},
      {"an empty BSHOPID gives 0", Reply("HTTP/1.1 200 OK", "OK\nBSHOPID:"), "", 1, 12, "Pellanor", 0, 0x8012, "", {},
       {}},
      {"a BSHOPID that is no number gives 0", Reply("HTTP/1.1 200 OK", "OK\nBSHOPID: none"), "", 1, 12, "Pellanor", 0,
       0x8012, "", {}, {}},
      // Real servers miscount: 400 announced, the lines sent, then the connection closed.
      {"a reply cut before its announced length is read as it came",
       "HTTP/1.1 200 OK\nContent-Length: 400\n\nOK\nUSERID: 4242\nBSHOP: Trevan\n", "", 1, 4242, "Trevan", 2, 0x8012,
       "", {}, {}},
      {"keys are compared with case", Reply("HTTP/1.1 200 OK", "OK\nuserid: 5\nBShop: x\naddaccount: " + lecteur), "",
       1, 12, "Pellanor", 2, 0x8012, "", {}, {}},
      {"no OK line: nothing taken, the reply still read", Reply("HTTP/1.1 200 OK", "USERID: 5\nADDACCOUNT: " + lecteur),
       "", 1, 12, "Pellanor", 2, 0x8012, "", {}, {}},
      {"refused: nothing taken, the reply logged", Reply("HTTP/1.1 403 Forbidden", "ERROR;refused\nUSERID: 5"), "", 0,
       12, "Pellanor", 2, 0x8000, "", {}, {"<<<< REQLOGIN failed - reply is:", "ERROR;refused", "USERID: 5"}},
      // The accounts a refused reply hands over are logged by their field names only.
      {"refused with handed-over accounts: their values logged as field names",
       Reply("HTTP/1.1 500 Internal Server Error",
             "ERROR;refused\nADDACCOUNT: " + lecteur + "\naddAccount:" + second + "\nUSERID: 5\nADDACCOUNT: nonsense"),
       "", 0, 12, "Pellanor", 2, 0x8000, "", {},
       {"<<<< REQLOGIN failed - reply is:", "ERROR;refused", "ADDACCOUNT: BShopID/BShop/Login/Password",
        "addAccount:BShopID/BShop/Login/Password", "USERID: 5", "ADDACCOUNT: BShopID/BShop/Login/Password"}},
      {"two ADDACCOUNT lines: two accounts, two acknowledgements in reply order",
       Reply("HTTP/1.1 200 OK", "OK\nUSERID: 4242\nADDACCOUNT: " + lecteur + "\nADDACCOUNT: " + second), "", -1, 4242,
       "Pellanor", 2, 0x8012,
       // One save for the reply: both accounts, then the service's count.
       "[ZRN1.1]\r\nLogin=lecteur@trevan.example\r\nPassword=0123456789abcdef0123456789abcdef\r\nPasswordLen=1\r\n"
       "UserID=4242\r\nLastStatusDate=0000-00-00 00:00:00\r\nBShop=Librairie Trevan\r\nBShopID=7\r\n"
       "LastStatusFlags=0\r\n"
       "[ZRN1.2]\r\nLogin=second@trevan.example\r\nPassword=fedcba9876543210fedcba9876543210\r\nPasswordLen=1\r\n"
       "UserID=4242\r\nLastStatusDate=0000-00-00 00:00:00\r\nBShop=Bouquinerie\r\nBShopID=9\r\nLastStatusFlags=0\r\n"
       "[ZRN1]\r\nAccounts=2\r\n",
       {"BSHOPID:7/login:lecteur@trevan.example;pwd:0123456789abcdef0123456789abcdef",
        "BSHOPID:9/login:second@trevan.example;pwd:fedcba9876543210fedcba9876543210"},
       {}},
      // Login and shop name match ignoring case: that account takes the new shop id and
      // password; texts that differ only in case are not rewritten; the count stays.
      {"a handed-over account already stored is updated, not added",
       Reply("HTTP/1.1 200 OK", "OK\nUSERID: 4242\nADDACCOUNT: " + lecteur), storedBefore, -1, 4242, "Pellanor", 2,
       0x8012,
       "[ZRN1]\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=LECTEUR@trevan.example\r\n"
       "Password=0123456789abcdef0123456789abcdef\r\nPasswordLen=1\r\nUserID=99\r\n"
       "LastStatusDate=2026-01-02 03:04:05\r\nBShop=librairie trevan\r\nBShopID=7\r\nLastStatusFlags=0\r\n",
       {"BSHOPID:7/login:lecteur@trevan.example;pwd:0123456789abcdef0123456789abcdef"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DebugLogPath());
    fs::remove(settings_ + "/services.ini");
    if (!c.servicesBefore.empty()) world_.WriteFile(settings_ + "/services.ini", c.servicesBefore);
    ResponderProcess responder("@connection 0\n" + c.reply + "@connection *\n" + Reply("HTTP/1.1 200 OK", "OK"));
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    DebugOn();
    ServerDirectory dir;
    dir.encodeCredentials = 1;
    Account account = CallerAccount("demo@trevan.example");
    account.flags = ACC_CALLER_BUILT;
    account.drmHost = "127.0.0.1";
    account.drmPort = responder.Port();
    EXPECT_EQ(LoginWord(dir.DrmReqLogin(&account, 0)), c.result);
    EXPECT_EQ(account.userId, c.userId);
    EXPECT_EQ(account.shopName, c.shopName);
    EXPECT_EQ(account.shopId, c.shopId);
    EXPECT_EQ(account.flags, c.flags);
    EXPECT_EQ(dir.directoryFlags, c.flags & 0x12);
    EXPECT_EQ(ServicesIni(), c.servicesAfter.empty() ? c.servicesBefore : c.servicesAfter);
    EXPECT_EQ(RejectedReplyLog(), c.log);

    std::vector<std::string> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1 + c.acks.size());
    EXPECT_EQ(Target(requests[0]).rfind("/services/drm/DRM-C-REQLOGIN.PHP?version=3.2&p1=", 0), 0u);
    EXPECT_EQ(OpenedCredentials(*key_, requests[0]).rfind(
                  "u/BSHOPID:2/login:demo%40trevan.example;pwd:b8cd7b989e637e513855f6df9bd020f7/", 0),
              0u);
    for (size_t i = 0; i < c.acks.size(); ++i) {
      EXPECT_EQ(Target(requests[i + 1]).rfind("/services/drm/DRM-C-ACKACCOUNT.PHP?version=3.2&p1=", 0), 0u);
      EXPECT_EQ(OpenedCredentials(*key_, requests[i + 1]), c.acks[i]) << i;
    }
  }
}

// The identity request: ".TXT" first, ".PHP" when that is not answered 200, the three
// results, the rejected-reply log under both names, and the reply that counts.
TEST_F(ReplyResults, IdentityFallsBackFromTxtToPhp) {
  const std::string txt = "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2";
  const std::string php = "/services/swi/SWI-C-REQIDENTITY.PHP?version=3.2";
  const std::string identity = "OK\nCODE: ZRN7\nNAME: Trevan\nSERVER: logistics.example\nCOOKIE: pln\n"
                               "COOKIEDOMAIN: .trevan.example\nUPDATESERVER: upd.example:8181";
  const std::string noStatus = "HTTP/1.1 200 ok\nStatus: none\n@body\nOK\n";
  struct Case {
    const char* name;
    std::string script;
    int result;
    std::vector<std::string> targets;  // the requests made, in order
    const char* code;                  // the default entry afterwards ("ZRN1" before)
    const char* updateHost;            // "" when the update entry was not named
    std::vector<std::string> log;
  } cases[] = {
      {".TXT answers", "@connection *\n" + Reply("HTTP/1.1 200 OK", identity), 0, {txt}, "ZRN7", "upd.example", {}},
      {".TXT refused, .PHP answers: the .PHP reply counts",
       "@connection 0\n" + Reply("HTTP/1.1 404 Not Found", "ERROR;no txt") + "@connection 1\n" +
           Reply("HTTP/1.1 200 OK", identity),
       0, {txt, php}, "ZRN7", "upd.example", {"<<<< REQIDENTITY failed - reply is:", "ERROR;no txt"}},
      {"neither answers: -2, both logged",
       "@connection 0\n" + Reply("HTTP/1.1 404 Not Found", "ERROR;no txt") + "@connection 1\n" +
           Reply("HTTP/1.1 500 Oops", "ERROR;no php"),
       -2, {txt, php}, "ZRN1", "",
       {"<<<< REQIDENTITY failed - reply is:", "ERROR;no txt", "<<<< REQIDENTITY.PHP failed - reply is:",
        "ERROR;no php"}},
      {".TXT without status: -1, .PHP not asked", "@connection *\n" + noStatus, -1, {txt}, "ZRN1", "", {}},
      {".TXT refused, .PHP without status: 0",
       "@connection 0\n" + Reply("HTTP/1.1 404 Not Found", "ERROR;no txt") + "@connection 1\n" + noStatus, 0,
       {txt, php}, "ZRN1", "", {"<<<< REQIDENTITY failed - reply is:", "ERROR;no txt"}},
      {".TXT answers without OK: nothing changes",
       "@connection *\n" + Reply("HTTP/1.1 200 OK", "CODE: ZRN7\nUPDATESERVER: upd.example"), 0, {txt}, "ZRN1", "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DebugLogPath());
    ResponderProcess responder(c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    DebugOn("[TestServer]\r\nSWIserver=" + responder.HostPort() + "\r\n");
    ServerDirectory dir;
    dir.defaultEntry.sectionName = "ZRN1";
    dir.defaultEntry.description = "les serveurs Pellanor";
    dir.defaultEntry.lastCookie = "earlier";
    dir.updateEntry.sectionName = "UPDATE";
    EXPECT_EQ(IdentityWord(dir.SwiReqIdentity()), c.result);
    std::vector<std::string> targets;
    for (const std::string& request : responder.Requests()) targets.push_back(Target(request));
    EXPECT_EQ(targets, c.targets);
    EXPECT_EQ(dir.defaultEntry.sectionName, c.code);
    EXPECT_EQ(dir.updateEntry.host, c.updateHost);
    EXPECT_EQ(RejectedReplyLog(), c.log);
    if (std::string(c.code) == "ZRN7") {
      EXPECT_EQ(dir.defaultEntry.description, "Trevan");
      EXPECT_EQ(dir.defaultEntry.host, "logistics.example");
      EXPECT_EQ(dir.defaultEntry.port, 80);
      EXPECT_EQ(dir.defaultEntry.cookie, "pln");
      EXPECT_EQ(dir.defaultEntry.lastCookie, "");
      EXPECT_EQ(dir.defaultEntry.cookieDomains, ".trevan.example");
      EXPECT_EQ(dir.updateEntry.port, 8181);
      EXPECT_STREQ(dir.updateClient.host, "upd.example");
      EXPECT_EQ(dir.updateClient.port, 8181);
      EXPECT_STREQ(dir.updateClient.serviceName, "UPDATE");
    } else {
      EXPECT_EQ(dir.defaultEntry.description, "les serveurs Pellanor");
      EXPECT_EQ(dir.defaultEntry.lastCookie, "earlier");
    }
  }
}

// The access request: six sealed form fields in their order, each opening to its value and
// its zero byte, sent to the default switch host (never the "SWIserver" override), and the
// reply's first line mapped to the result.
TEST_F(ReplyResults, AccessRequestSealsSixFieldsAndMapsTheFirstLine) {
  const std::string longName(300, 'n');  // more than one slice of 258 bytes
  struct Case {
    const char* name;
    std::string script;
    int result;
    const char* lastName = "Dupont";
  } cases[] = {
      {"OK", Reply("HTTP/1.1 200 OK", "OK"), 200},
      {"ok in lower case", Reply("HTTP/1.1 200 OK", "ok\nmore"), 200},
      {"OK under another status", Reply("HTTP/1.1 500 Oops", "OK"), 200},
      {"a line that only begins with OK: the status", Reply("HTTP/1.1 200 OK", "OK then more"), 200},
      {"anything else: the status", Reply("HTTP/1.1 403 Forbidden", "Not for you"), 403},
      {"ERROR; refused", Reply("HTTP/1.1 200 OK", "ERROR;missing mgr_email"), 404},
      {"error; in lower case refused", Reply("HTTP/1.1 200 OK", "error;email"), 404},
      {"ERROR without semicolon: the status", Reply("HTTP/1.1 200 OK", "ERROR"), 200},
      {"an empty first line: the status", Reply("HTTP/1.1 200 OK", "\nOK"), 200},
      {"an empty reply", Reply("HTTP/1.1 200 OK", ""), 404},
      {"a reply of two bytes holds no line", "HTTP/1.1 200 OK\n@body\nOK\\\n", 404},
      {"no answer", "", 404},
      {"a reply cut before its announced length with a first line: its status",
       "HTTP/1.1 200 OK\nContent-Length: 50\n\nshort", 200},
      {"a reply cut before its announced length: its OK line counts",
       "HTTP/1.1 200 OK\nContent-Length: 400\n\nOK", 200},
      {"a value longer than one slice", Reply("HTTP/1.1 200 OK", "OK"), 200, longName.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResponderProcess responder("@connection *\n" + c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    ProxyThrough(responder);
    ClientIni("[TestServer]\r\nSWIserver=override.test:8080\r\n");
    ServerDirectory dir;
    EXPECT_EQ(dir.RequestAccess(2, 31, "jean@example.fr", c.lastName, "Jean", "CAMPAIGN7").httpStatus, c.result);

    std::vector<std::string> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST http://switch.test/services/swi/SWI-L-GETACCESS.PHP?version=3.2 HTTP/1.1\r\n", 0),
              0u)
        << requests[0].substr(0, 100);
    const std::string body = BodyOf(requests[0]);
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"mgr_shopid", "2"},  {"mgr_pid", "31"},  {"mgr_email", "jean@example.fr"},
        {"mgr_lname", c.lastName}, {"mgr_fname", "Jean"}, {"mgr_log", "CAMPAIGN7"}};
    size_t at = 0;
    for (const auto& field : fields) {
      size_t end = body.find('&', at);
      const std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
      ASSERT_EQ(pair.rfind(field.first + "=", 0), 0u) << field.first << " in " << body.substr(0, 60);
      std::string value;
      EXPECT_TRUE(key_->OpenSealed(pair.substr(field.first.size() + 1), &value)) << field.first;
      EXPECT_EQ(value, field.second + std::string(1, '\0')) << field.first;
      at = end == std::string::npos ? body.size() : end + 1;
    }
    EXPECT_EQ(at, body.size()) << "nothing after the six fields";
  }
}

// The download's two lines in the debug log (ManagerDebug.LOG, debugging on), and its result.
TEST_F(ReplyResults, DownloadLogsItsStartAndItsFailure) {
  auto fileReply = [](const std::string& digestOf, const std::string& bytes) {
    uint8_t digest[kMd5Bytes];
    Md5 md5;
    md5.Update(digestOf.data(), digestOf.size());
    md5.Final(digest);
    std::string body = std::string(reinterpret_cast<const char*>(digest), sizeof digest) + bytes, escaped;
    char hex[8];
    for (unsigned char ch : body) {
      snprintf(hex, sizeof hex, "\\x%02x", ch);
      escaped += hex;
    }
    return "HTTP/1.1 200 OK\n@body\n" + escaped + "\\\n";
  };
  const std::string starting = "Receiving file _launcher_PellanorAutoInstall.exe ...";
  auto md5Of = [](const std::string& text) {
    uint8_t digest[kMd5Bytes];
    Md5 md5;
    md5.Update(text.data(), text.size());
    md5.Final(digest);
    char hex[2 * kMd5Bytes + 1];
    for (size_t i = 0; i < kMd5Bytes; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex);
  };
  // A reply that announces a file of 1000 bytes and sends only the digest header and 9.
  auto cutReply = [](const std::string& end) {
    return "HTTP/1.1 200 OK\nContent-Length: 1016\n\n0123456789abcdef\\\ninstaller\\\n" + end;
  };
  struct Case {
    const char* name;
    std::string script;
    bool debug;
    int result;
    std::vector<std::string> lines;
  } cases[] = {
      {"received", fileReply("installer", "installer"), true, 1, {starting}},
      {"not found", Reply("HTTP/1.1 404 Not Found", "ERROR;unknown file"), true, 0,
       {starting, "Failed, cancelling: reply status 404 Not Found, failed step StatusNot200"}},
      {"digest wrong", fileReply("other", "installer"), true, 0,
       {starting, "Failed, cancelling: digest mismatch: expected " + md5Of("other") + ", received " +
                      md5Of("installer") + ", failed step BadMD5"}},
      {"another success code", "HTTP/1.1 204 No Content\n\n", true, 0,
       {starting, "Failed, cancelling: reply status 204 No Content, failed step StatusNot200"}},
      {"short body", cutReply("@close"), true, 0,
       {starting, "Failed, cancelling: short body: 9 of 1000 bytes received (transfer closed with 991 bytes remaining "
                  "to read), failed step InternetReadFile"}},
      {"transfer cut", cutReply("@reset"), true, 0,
       {starting, "Failed, cancelling: short body: 9 of 1000 bytes received (Recv failure: Connection reset by "
                  "peer), failed step InternetReadFile"}},
      {"short digest header", "HTTP/1.1 200 OK\nContent-Length: 1016\n\n0123\\\n@close\n", true, 0,
       {starting, "Failed, cancelling: short body: 4 of 16 digest header bytes, failed step Read16Bytes"}},
      {"received, debugging off", fileReply("installer", "installer"), false, 1, {}},
      {"not found, debugging off", Reply("HTTP/1.1 404 Not Found", "ERROR"), false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DebugLogPath());
    const std::string download = world_.ProgramDir() + "download/";
    fs::remove_all(download);
    fs::create_directories(download);
    Layout().AppRoot = download;
    ResponderProcess responder("@connection *\n" + c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    ClientIni(c.debug ? "[Manager]\r\nDebug=1\r\n" : "");
    ServerDirectory dir;
    dir.encodeCredentials = 1;
    dir.updateClient.SetServer("127.0.0.1", responder.Port());
    EXPECT_EQ(UpdateWord(dir.GetUpdate("_launcher_PellanorAutoInstall.exe")), c.result);
    std::vector<std::string> lines;
    for (const std::string& line : DebugLog())
      if (line.rfind("Receiving file ", 0) == 0 || line.find("cancelling") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(TempWorld::Exists(download + "_launcher_PellanorAutoInstall.exe"), c.result == 1);
  }
}

}  // namespace
