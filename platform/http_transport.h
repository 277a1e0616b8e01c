// The HTTP client of the program, over libcurl (on Windows WinHTTP: win32/http_transport.cpp;
// what talks to neither library: http_exchange.cpp), in the shape the service client expects:
// a session (user agent and time-outs), a connection to one host and port, and one request
// at a time on that connection: open, send, status and headers, then the body pulled in
// blocks. Nothing of either library shows here.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Reference-counted start and stop of the HTTP library's global state. NetworkStartup
// returns 0 on success, else the library's error code (for the start-up error box).
int NetworkStartup();
void NetworkShutdown();
// Whether the HTTP library can be used at all (its global state is, or can be, set up).
bool NetworkAvailable();

// The settings every request of one session carries. A secure session reaches every host
// over HTTPS unless the host's own text names a scheme.
class HttpSession {
 public:
  HttpSession(std::string userAgent, int timeoutMs, bool secure = false);
  const std::string& UserAgent() const { return userAgent_; }
  int TimeoutMs() const { return timeoutMs_; }
  bool Secure() const { return secure_; }

 private:
  std::string userAgent_;
  int timeoutMs_;
  bool secure_;
};

// Tests only: HTTPS connections opened afterwards trust the CA certificates of this PEM file
// instead of the system's store (empty: the system's store again). Nothing else calls it.
void SetHttpsTrustFileForTests(const std::string& caFile);

// One connection target and the request in progress on it. Requests run one after the
// other; the body of a reply is never held whole: at most kBufferLimit bytes wait in the
// connection until Read takes them, and the transfer is paused meanwhile.
class HttpConnection {
 public:
  // Also the HTTP library's receive buffer: large enough that a big download costs few
  // system calls and pauses, small enough to stay a block. A reader whose blocks are this
  // large (file reception) gets the chunks copied straight into its own buffer.
  static constexpr size_t kBufferLimit = 131072;
  // Response headers kept per reply; a server sending more is cut off here, not trusted.
  static constexpr size_t kHeaderBytesLimit = 65536;

  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Null when the host is empty or not a host name, or the library gives no handle.
  // The host is a name, or "https://name[:port]" / "http://name[:port]": a scheme there
  // decides the protocol for that host, and a port there wins over the one given. Without a
  // scheme the session decides. A port of 0 means the protocol's default; on HTTPS, so does
  // 80, the service's plain port that the protocol layers pass. Ports travel as 16-bit values.
  static std::unique_ptr<HttpConnection> Open(const HttpSession& session, const char* host, int port);

  // Prepares a request ("GET", "POST", ...) for a target that starts with "/". False when
  // the target is not sendable as it is (control bytes, spaces, a fragment mark).
  bool OpenRequest(const char* method, const char* target);
  // The whole exchange of the request opened last (sending, reply head and body) must be
  // over within ms of Send, however steadily bytes trickle in; 0 (what OpenRequest sets)
  // leaves only the idle time-out.
  void LimitExchange(long long ms);
  // Sends the request with extra header lines ("Name: value\r\n" each) and a body, and
  // waits for the head of the reply. False when no complete reply head arrived.
  //
  // Every wait of a request (Send, Available, Read) also watches the display connection
  // and dispatches the window's events as they come, so the window stays live. A handler
  // that calls CancelWaits (platform/message_pump.h) ends the request at once: it fails,
  // and no later request is sent until AllowWaits.
  bool Send(const std::string& extraHeaders, const void* body, size_t bodyLength);
  // Ends the request in progress (an unfinished transfer is abandoned).
  void CloseRequest();

  // The reply head, once Send succeeded: status code and reason phrase exactly as sent.
  bool HasStatus() const { return headComplete_; }
  int StatusCode() const { return statusCode_; }
  const std::string& ReasonPhrase() const { return reasonPhrase_; }
  // Value of a reply header (name compared ignoring case; the last one wins).
  bool Header(const char* name, std::string* value) const;

  // Bytes that can be read now; waits for the next block when none are waiting.
  // 0 at the end of the body, -1 when the transfer failed or stalled past the time-out.
  long Available();
  // Up to max bytes of the body: the count read, 0 at the end, -1 on failure. Waits for
  // the next chunk when none is waiting, and copies it straight into buffer when it fits.
  long Read(void* buffer, size_t max);

  // The proxy the request opened last goes through ("host:port"; the system's proxy
  // settings for its URL), empty when it goes straight to the server.
  const std::string& ProxyName() const { return proxyName_; }
  // Non-zero when the reply, or the failure, was the proxy's own and not the service's:
  // the proxy's status. 407 (or a proxy's own 401, as tinyproxy sends for a wrong login):
  // the proxy wants a login and was given none it accepts (the login of its URL, or one
  // the customer typed: platform/proxy_login.h). Any other: the proxy refused the request
  // or could not reach the service.
  int ProxyStatus() const { return proxyStatus_; }
  // A login was offered to the proxy with this request.
  bool ProxyLoginOffered() const { return proxyLoginOffered_; }

  const std::string& Host() const { return host_; }  // the name alone, without scheme or port
  int Port() const { return port_; }
  bool Secure() const { return secure_; }
  // Text of the last transfer error, for the debug log.
  const std::string& ErrorText() const { return errorText_; }
  // True when the launcher ended the transfer itself (its waits cancelled, the exchange
  // limit or the idle time-out reached) rather than the server closing or resetting it.
  bool GivenUp() const { return givenUp_; }

 private:
  HttpConnection() = default;
  struct Handles;
  friend struct HttpCallbacks;  // the library's callbacks, in the source file
  void Touch();
  size_t TakeBody(const char* data, size_t length);  // the length taken, or the pause mark
  // Runs the transfer as far as it goes without waiting.
  void Perform();
  // Waits for socket activity or window events (at most a second, a short while when a
  // window is open, or what is left of the time-outs), dispatches the window's events, and
  // gives the transfer up when nothing moved for the whole time-out.
  void WaitForActivity();
  // Ends the transfer as a failure when the waits were cancelled or the exchange limit is
  // reached; true when the transfer is over.
  bool GiveUpWhenDue();
  void Fail(std::string why);
  // Forgets the request's reply, its waiting bytes and its limits.
  void ClearExchange();
  // The last reply header of that name (ignoring case) among those kept.
  bool FindHeader(const char* name, std::string* value) const;
  // Copies up to max waiting body bytes to out; the count.
  size_t TakeWaiting(char* out, size_t max);
  void TakeHeaderLine(const char* data, size_t length);
  bool WaitForBody();
  // Settles ProxyStatus once the reply head is known or the transfer failed.
  void JudgeProxyReply();
  // Applies the system's proxy for url with the login known for it; the proxy's name.
  void ApplyProxy(const std::string& url);

  std::unique_ptr<Handles> handles_;
  std::string userAgent_;
  int timeoutMs_ = 60000;
  std::string host_;
  int port_ = 80;
  bool secure_ = false;

  bool requestOpen_ = false;
  bool isPost_ = false;
  bool running_ = false;   // the transfer is attached and not finished
  bool finished_ = false;  // the transfer ended (successfully or not)
  bool failed_ = false;
  bool givenUp_ = false;
  bool paused_ = false;
  bool headComplete_ = false;
  int statusCode_ = 0;
  std::string reasonPhrase_;
  std::vector<std::pair<std::string, std::string>> headers_;
  size_t headerBytes_ = 0;
  std::string errorText_;
  std::string proxyName_;
  int proxyStatus_ = 0;
  bool proxyLoginOffered_ = false;
  // When bytes last moved; a transfer idle for longer than the time-out is given up.
  long long lastActivityMs_ = 0;
  long long lastUpNow_ = 0;
  long long exchangeLimitMs_ = 0;  // 0: none
  long long deadlineMs_ = 0;       // when the exchange must be over; 0: no limit
  long long lastPumpMs_ = 0;       // when the window's events were last dispatched
  std::vector<char> buffer_;  // body bytes not yet read
  size_t bufferStart_ = 0;
  // The buffer of a Read that found nothing waiting, filled by the library's callback.
  char* direct_ = nullptr;
  size_t directRoom_ = 0;
  size_t directGot_ = 0;
};
