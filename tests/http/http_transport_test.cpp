// The HTTP session itself, against the scripted responder: connection targets, request
// targets, the reply head and the body pulled in bounded blocks.
#include "platform/http_transport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testkit/client_world.h"
#include "testkit/standin_process.h"

namespace {

// Accepted and refused targets for Open. Port 0 falls back to 80, and only the low 16 bits of a
// port count: 65536 + 81 = 65617 is used as 81. A bare IPv6 address passes despite its colons,
// while a blank, a slash or a user part in the host gives a null connection.
TEST(HttpTransport, ConnectionTargets) {
  HttpSession session("agent", 1000);
  struct Case {
    const char* host;
    int port;
    bool opens;
    int usedPort;
  } cases[] = {
      {"127.0.0.1", 8080, true, 8080},   {"service.example", 0, true, 80}, {"h", 65536 + 81, true, 81},
      {"", 80, false, 0},                {"bad host", 80, false, 0},       {"a/b", 80, false, 0},
      {"user@host", 80, false, 0},       {"::1", 80, true, 80},
  };
  for (const Case& c : cases) {
    auto connection = HttpConnection::Open(session, c.host, c.port);
    EXPECT_EQ(connection != nullptr, c.opens) << c.host;
    if (connection) {
      EXPECT_EQ(connection->Port(), c.usedPort) << c.host;
    }
  }
  EXPECT_EQ(HttpConnection::Open(session, nullptr, 80), nullptr);
}

// A target must start with a slash and hold no raw blank, fragment mark or line break; a CR LF let
// through would start a header line of its own. Escapes such as %20 pass as they are. The cases
// share one connection, so a request opened but not sent must not block the next OpenRequest.
TEST(HttpTransport, RequestTargets) {
  HttpSession session("agent", 1000);
  auto connection = HttpConnection::Open(session, "127.0.0.1", 9);
  ASSERT_NE(connection, nullptr);
  struct Case {
    const char* target;
    bool opens;
  } cases[] = {
      {"/services/a.PHP?version=3.2&p1=ab@$=", true},
      {"/x%20y", true},
      {"/x y", false},
      {"/x#y", false},
      {"/x\r\nHost: evil", false},
      {"relative", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(connection->OpenRequest("GET", c.target), c.opens) << c.target;
  EXPECT_FALSE(connection->OpenRequest("GET", nullptr));
  EXPECT_FALSE(connection->OpenRequest("", "/x"));
}

TEST(HttpTransport, BodyArrivesInBoundedBlocks) {
  ClientWorld world;
  // 1 MiB of numbered 64-byte lines.
  std::string body;
  // Each line is 62 characters plus CR LF, so 16384 lines make exactly 1 MiB. The numbers make a
  // lost, repeated or swapped block show up in the final comparison.
  for (int i = 0; body.size() < (1u << 20); ++i) {
    std::string line = std::to_string(i);
    line.resize(62, '.');
    body += line + "\r\n";
  }
  std::string script = "HTTP/1.1 200 All fine\nX-Custom: some value  \nContent-Type: text/plain\n@body\n";
  // Copies 62 of every 64 bytes because the responder ends each body line with CR LF itself.
  for (size_t at = 0; at < body.size(); at += 64) script += body.substr(at, 62) + "\n";
  ResponderProcess responder(script);
  ASSERT_TRUE(responder.Ready()) << responder.Error();

  HttpSession session("PellanorManager/1.2.3.4 (WIN.6.1; test)", 5000);
  auto connection = HttpConnection::Open(session, "127.0.0.1", responder.Port());
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->OpenRequest("GET", "/big"));
  ASSERT_TRUE(connection->Send(std::string(), nullptr, 0)) << connection->ErrorText();
  ASSERT_TRUE(connection->HasStatus());
  EXPECT_EQ(connection->StatusCode(), 200);
  EXPECT_EQ(connection->ReasonPhrase(), "All fine");
  std::string value;
  // The script names no Content-Length, so this one is added by the responder. Header names match
  // in any case, and the blanks scripted after "some value" are gone from the value.
  EXPECT_TRUE(connection->Header("content-length", &value));
  EXPECT_EQ(value, std::to_string(body.size()));
  EXPECT_TRUE(connection->Header("X-CUSTOM", &value));
  EXPECT_EQ(value, "some value");
  // The status line is not reachable as if it were a header.
  EXPECT_FALSE(connection->Header("Status", &value));

  std::string received;
  // As large as the whole body, so the bound checked on the largest read comes from the connection
  // and not from the caller's buffer.
  std::string block(1u << 20, '\0');
  size_t largest = 0;
  for (;;) {
    long available = connection->Available();
    ASSERT_GE(available, 0);
    EXPECT_LE(static_cast<size_t>(available), HttpConnection::kBufferLimit);
    // Zero has to mean the end of the body, not merely that nothing has arrived yet; otherwise the
    // loop would stop early and the size check below would fail.
    if (available == 0) break;
    long n = connection->Read(&block[0], block.size());
    ASSERT_GT(n, 0);
    largest = std::max(largest, static_cast<size_t>(n));
    received.append(block.data(), static_cast<size_t>(n));
  }
  EXPECT_LE(largest, HttpConnection::kBufferLimit);
  EXPECT_EQ(received.size(), body.size());
  EXPECT_TRUE(received == body);
  EXPECT_EQ(connection->Read(&block[0], block.size()), 0);  // the end stays the end

  std::vector<std::string> requests = responder.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /big HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].find("\r\nUser-Agent: PellanorManager/1.2.3.4 (WIN.6.1; test)\r\n"), std::string::npos);
  // Send was given no header text, so this line and the Connection line come from the transport
  // itself.
  EXPECT_NE(requests[0].find("\r\nAccept: */*, application/octet-stream\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\nConnection: Keep-Alive\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("Expect:"), std::string::npos);
}

TEST(HttpTransport, PostSendsHeadersAndBody) {
  ClientWorld world;
  // The body "done" arrives as 6 bytes, since the responder adds CR LF to the last line too.
  ResponderProcess responder("HTTP/1.1 100 Continue\n\nHTTP/1.1 201 Created\n@body\ndone");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  HttpSession session("agent", 5000);
  auto connection = HttpConnection::Open(session, "127.0.0.1", responder.Port());
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->OpenRequest("POST", "/form"));
  const std::string body(3000, 'b');
  // For a POST the caller supplies Content-Length and the blank line that closes the header text;
  // the length must agree with the 3000 bytes passed as body.
  ASSERT_TRUE(connection->Send("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3000\r\n\r\n",
                               body.data(), body.size()));
  EXPECT_EQ(connection->StatusCode(), 201);  // the interim reply is skipped
  EXPECT_EQ(connection->ReasonPhrase(), "Created");
  // Zero-filled because the text is compared as a C string: the bytes after the 6 that are read
  // serve as its terminator.
  char text[16] = {};
  EXPECT_EQ(connection->Read(text, sizeof text), 6);
  EXPECT_STREQ(text, "done\r\n");
  std::vector<std::string> requests = responder.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /form HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(requests[0].find("\r\nContent-Length: 3000\r\n"), std::string::npos);
}

// A server on 127.0.0.1 that answers every request of a connection with "ok" and keeps the
// connection open, counting the connections and requests it got.
class KeepAliveServer {
 public:
  KeepAliveServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~KeepAliveServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  int Connections() const { return connections_; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    std::vector<pollfd> fds = {{listener_, POLLIN, 0}};
    std::vector<std::string> pending = {""};
    while (!stop_) {
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        fds.push_back({accept(listener_, nullptr, nullptr), POLLIN, 0});
        pending.emplace_back();
        ++connections_;
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP)) || fds[i].fd < 0) continue;
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          continue;
        }
        pending[i].append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending[i].find("\r\n\r\n")) != std::string::npos;) {
          pending[i].erase(0, end + 4);
          ++requests_;
          const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
          if (write(fds[i].fd, reply, sizeof reply - 1) < 0) break;
        }
      }
    }
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].fd >= 0) close(fds[i].fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

TEST(HttpTransport, RequestsToOneHostShareAKeptAliveConnection) {
  KeepAliveServer server;
  ASSERT_GT(server.Port(), 0);
  HttpSession session("agent", 5000);
  for (int i = 0; i < 3; ++i) {
    auto connection = HttpConnection::Open(session, "127.0.0.1", server.Port());
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->OpenRequest("GET", ("/ack" + std::to_string(i)).c_str()));
    ASSERT_TRUE(connection->Send(std::string(), nullptr, 0)) << connection->ErrorText();
    char text[8] = {};
    EXPECT_EQ(connection->Read(text, sizeof text), 2);
    EXPECT_EQ(connection->Read(text, sizeof text), 0);
  }
  EXPECT_EQ(server.Requests(), 3);
  EXPECT_EQ(server.Connections(), 1) << "each request opened its own connection";
}

}  // namespace
