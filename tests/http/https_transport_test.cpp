// HTTPS in the HTTP session: which host texts and sessions choose TLS and which port, and
// against the stand-in serving TLS, that only a certificate from a trusted CA naming the
// host is accepted.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/http_transport.h"
#include "testkit/client_world.h"
#include "testkit/standin_process.h"
#include "testkit/tls_kit.h"

namespace {

TEST(HttpsTransport, SchemeAndPortOfAHost) {
  struct Case {
    const char* host;
    bool secureSession;
    // Under TLS both 0 and 80 count as no choice and become 443, while another value such as 8443
    // is kept.
    int port;
    bool opens;
    bool secure;
    int usedPort;
    // Host() gives the name without scheme and port; an IPv6 address keeps its brackets.
    const char* name;
  } cases[] = {
      {"service.example", false, 80, true, false, 80, "service.example"},  // the default stays plain
      {"service.example", true, 80, true, true, 443, "service.example"},
      {"service.example", true, 0, true, true, 443, "service.example"},
      {"service.example", true, 8443, true, true, 8443, "service.example"},
      {"https://service.example", false, 80, true, true, 443, "service.example"},
      {"HTTPS://service.example:8443", false, 80, true, true, 8443, "service.example"},
      {"https://127.0.0.1:9443", false, 8080, true, true, 9443, "127.0.0.1"},
      {"https://[::1]", false, 80, true, true, 443, "[::1]"},
      {"https://[::1]:9443", false, 80, true, true, 9443, "[::1]"},
      {"http://service.example:8080", true, 80, true, false, 8080, "service.example"},
      {"http://service.example", true, 0, true, false, 80, "service.example"},
      {"https://", false, 80, false, false, 0, ""},
      {"https://:443", false, 80, false, false, 0, ""},
      {"https://service.example:", false, 80, false, false, 0, ""},
      {"https://service.example:0", false, 80, false, false, 0, ""},
      {"https://service.example:65536", false, 80, false, false, 0, ""},
      {"https://service.example:44x", false, 80, false, false, 0, ""},
      {"https://service.example/path", false, 80, false, false, 0, ""},
      {"https://user@service.example", false, 80, false, false, 0, ""},
      {"ftp://service.example", false, 80, false, false, 0, ""},
  };
  for (const Case& c : cases) {
    HttpSession session("agent", 1000, c.secureSession);
    auto connection = HttpConnection::Open(session, c.host, c.port);
    ASSERT_EQ(connection != nullptr, c.opens) << c.host;
    // A refused host has no connection to ask, so the port and name in its row are never compared.
    if (!connection) continue;
    EXPECT_EQ(connection->Secure(), c.secure) << c.host;
    EXPECT_EQ(connection->Port(), c.usedPort) << c.host;
    EXPECT_EQ(connection->Host(), c.name) << c.host;
  }
}

class HttpsAgainstStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TlsKit::Get().Ok());
    for (const char* name : {"server", "wrong-name", "foreign"}) {
      // The map key is also the certificate's name in the kit, so a case picks its certificate by
      // picking a server.
      servers_[name] = std::make_unique<StandinProcess>(TlsKit::Get().StandinArgs(name));
      ASSERT_TRUE(servers_[name]->Ready()) << servers_[name]->Error();
    }
    plain_ = std::make_unique<StandinProcess>();
    ASSERT_TRUE(plain_->Ready()) << plain_->Error();
  }
  static void TearDownTestSuite() {
    // Static members outlive the suite, so the processes are released here and not at program
    // exit.
    servers_.clear();
    plain_.reset();
  }

  // One GET of the stand-in's request log: whether a reply head with status 200 came back.
  static bool Fetch(const HttpSession& session, const std::string& host, int port, std::string* error) {
    auto connection = HttpConnection::Open(session, host.c_str(), port);
    // Leaves the error text untouched, so a case that is refused this early also fails the later
    // check for a non-empty error. The expected refusals must therefore come from Send.
    if (!connection || !connection->OpenRequest("GET", "/_control/requests")) return false;
    bool sent = connection->Send(std::string(), nullptr, 0);
    *error = connection->ErrorText();
    return sent && connection->StatusCode() == 200;
  }

  ClientWorld world_;  // no proxy for loopback
  static std::map<std::string, std::unique_ptr<StandinProcess>> servers_;
  static std::unique_ptr<StandinProcess> plain_;
};

std::map<std::string, std::unique_ptr<StandinProcess>> HttpsAgainstStandin::servers_;
std::unique_ptr<StandinProcess> HttpsAgainstStandin::plain_;

// The first three rows are accepted; the refused TLS rows then change one condition at a time: the
// trusted store, the name in the certificate, or the CA that signed it. The last rows cross plain
// and TLS ends, where a mismatch has to fail and must not fall back to the other protocol.
TEST_F(HttpsAgainstStandin, OnlyATrustedCertificateNamingTheHostIsAccepted) {
  struct Case {
    const char* what;
    const char* server;  // certificate the stand-in serves; "" for the plain stand-in
    bool trustTestCa;    // else the system's store
    const char* scheme;  // put before the host, with the port, when not empty
    const char* host;
    bool secureSession;
    bool answered;
  } cases[] = {
      {"trusted, by name", "server", true, "https://", "localhost", false, true},
      {"trusted, by address", "server", true, "https://", "127.0.0.1", false, true},
      {"secure session, plain host text", "server", true, "", "127.0.0.1", true, true},
      {"CA not in the system's store", "server", false, "https://", "localhost", false, false},
      {"certificate for another name", "wrong-name", true, "https://", "localhost", false, false},
      {"certificate from an unknown CA", "foreign", true, "https://", "localhost", false, false},
      {"plain session to a TLS server", "server", true, "", "127.0.0.1", false, false},
      {"plain session to a plain server", "", true, "", "127.0.0.1", false, true},
      {"TLS to a plain server", "", true, "https://", "127.0.0.1", false, false},
  };
  for (const Case& c : cases) {
    // The name must be one started in SetUpTestSuite: operator[] would insert a null pointer for
    // an unknown one, and this line would dereference it.
    StandinProcess& standin = c.server[0] ? *servers_[c.server] : *plain_;
    // Declared before the session so that the chosen trust is in place when the session is made
    // and is still held when the session is destroyed at the end of the iteration.
    ScopedHttpsTrust trust(c.trustTestCa ? TlsKit::Get().CaPem() : "");
    HttpSession session("agent", 5000, c.secureSession);
    std::string host = *c.scheme ? std::string(c.scheme) + c.host + ":" + std::to_string(standin.Port()) : c.host;
    std::string error;
    EXPECT_EQ(Fetch(session, host, standin.Port(), &error), c.answered) << c.what << ": " << error;
    if (!c.answered) {
      // A refusal must also leave a text that tells the user why.
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

}  // namespace
