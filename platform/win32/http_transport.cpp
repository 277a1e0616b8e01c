// The HTTP client over WinHTTP, synchronous: each blocking call (the send with the reply
// head, then each block of the body, at most kReadBlock bytes) runs on a worker thread while
// this thread dispatches the window's messages (platform/win32/winhttp_step.h), and is given
// up at once when the waits are cancelled, the exchange limit passes or nothing arrived for
// the time-out.
//
// Two things WinHTTP does differently from what the service client relies on, handled here:
// a body cut short ends like a complete one (so the length read is compared with
// Content-Length), and a header query for a name such as "Status" can answer with the
// status line's code when the server sent no such header (so the reply head is read once as
// the raw CRLF block and parsed here).
#include "platform/http_transport.h"
#include "platform/http_target.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/http_exchange.h"
#include "platform/message_pump.h"
#include "platform/proxy_login.h"
#include "platform/win32/user_proxy.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/winhttp_step.h"

namespace {

// What one WinHttpReadData asks for: one block of the design's reading loop.
constexpr DWORD kReadBlock = 32768;

std::mutex g_networkMutex;
int g_networkUsers = 0;

long long NowMs() { return ExchangeNowMs(); }

// Request texts are ASCII or Windows-1252; WinHTTP takes them as UTF-16.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  if (text.empty()) return wide;
  int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string Narrow(const wchar_t* text, size_t length) {
  std::string narrow;
  if (!length) return narrow;
  int n = WideCharToMultiByte(1252, 0, text, static_cast<int>(length), nullptr, 0, "?", nullptr);
  narrow.resize(static_cast<size_t>(n));
  WideCharToMultiByte(1252, 0, text, static_cast<int>(length), &narrow[0], n, "?", nullptr);
  return narrow;
}

// "host:port" of a proxy as the user's settings name it ("host:port", "http://host:port/",
// or a host alone, which WinHTTP reaches on port 80): the name its logins are kept under.
std::string ProxyHostPort(std::string proxy) {
  const size_t scheme = proxy.find("://");
  if (scheme != std::string::npos) proxy.erase(0, scheme + 3);
  const size_t slash = proxy.find('/');
  if (slash != std::string::npos) proxy.erase(slash);
  const size_t bracket = proxy.rfind(']');
  const size_t colon = proxy.rfind(':');
  if (!proxy.empty() && (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)))
    proxy += ":80";
  return proxy;
}

std::string SystemErrorText(const char* step, DWORD error = GetLastError()) {
  return std::string(step) + " failed (error " + std::to_string(error) + ")";
}

// WinHTTP's own time-out; Wine reports the socket's for the wait for the reply head.
bool IsTimeOut(DWORD error) { return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT; }

// What the worker of a send owns: the request's texts, copied, since a given-up send may
// still be sending them after Send returned; and the outcome.
struct SendCall {
  std::wstring headers;
  std::string body;
  // The login the customer typed for the proxy, if any; wiped once the send is over.
  bool haveLogin = false;
  std::wstring user, password;
  bool ok = false;
  const char* failedStep = "";
  DWORD error = 0;
};

// The scheme a login answers a proxy's challenge in, the strongest it offers; 0 for none.
DWORD ProxyLoginScheme(DWORD offered) {
  for (DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                       WINHTTP_AUTH_SCHEME_BASIC})
    if (offered & scheme) return scheme;
  return 0;
}

void WipeWide(std::wstring& text) {
  if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
  text.clear();
}

void RunSendSteps(SendCall& call, HINTERNET request) {
  if (!request) {
    call.failedStep = "sending the request", call.error = ERROR_INVALID_HANDLE;
    return;
  }
  void* body = call.body.empty() ? WINHTTP_NO_REQUEST_DATA : &call.body[0];
  const DWORD length = static_cast<DWORD>(call.body.size());
  if (!WinHttpSendRequest(request, call.headers.c_str(), static_cast<DWORD>(call.headers.size()), body, length,
                          length, 0)) {
    call.failedStep = "sending the request", call.error = GetLastError();
    return;
  }
  if (!WinHttpReceiveResponse(request, nullptr)) {
    call.failedStep = "receiving the reply head", call.error = GetLastError();
    return;
  }
  // A proxy that wants a login: Windows' own (Negotiate, NTLM) first, once, then the one the
  // customer typed, in the scheme the proxy asked for; without one, the 407 goes back to
  // the caller, who asks the customer.
  bool triedOwn = false, triedTyped = false;
  for (;;) {
    DWORD status = 0, size = sizeof status;
    DWORD schemes = 0, first = 0, target = 0;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
        status != HTTP_STATUS_PROXY_AUTH_REQ || !WinHttpQueryAuthSchemes(request, &schemes, &first, &target) ||
        target != WINHTTP_AUTH_TARGET_PROXY)
      break;
    const DWORD windows = schemes & (WINHTTP_AUTH_SCHEME_NEGOTIATE | WINHTTP_AUTH_SCHEME_NTLM);
    DWORD scheme = 0;
    const wchar_t* user = nullptr;
    const wchar_t* password = nullptr;
    if (!triedOwn && windows) {
      triedOwn = true;
      scheme = ProxyLoginScheme(windows);
    } else if (!triedTyped && call.haveLogin && ProxyLoginScheme(schemes)) {
      triedTyped = true;
      scheme = ProxyLoginScheme(schemes);
      user = call.user.c_str();
      password = call.password.c_str();
    } else {
      break;
    }
    if (!WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, user, password, nullptr)) break;
    if (!WinHttpSendRequest(request, call.headers.c_str(), static_cast<DWORD>(call.headers.size()), body, length,
                            length, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
      call.failedStep = "answering the proxy's login request", call.error = GetLastError();
      return;
    }
  }
  call.ok = true;
}

void RunSend(SendCall& call, HINTERNET request) {
  RunSendSteps(call, request);
  WipeWide(call.user);
  WipeWide(call.password);
}

// What the worker of one body block owns: its own buffer, copied out once the block is in.
struct ReadCall {
  std::vector<char> buffer;
  bool ok = false;
  DWORD error = 0;
  DWORD got = 0;
};

void RunRead(ReadCall& call, HINTERNET request) {
  if (!request) {
    call.error = ERROR_INVALID_HANDLE;
    return;
  }
  // Waiting for whatever arrives first, then taking only that, keeps a trickling body
  // flowing block by block: a read asked for more would wait for all of it.
  DWORD ready = 0;
  if (!WinHttpQueryDataAvailable(request, &ready)) {
    call.error = GetLastError();
    return;
  }
  if (ready > 0) {
    DWORD want = std::min<DWORD>(ready, static_cast<DWORD>(call.buffer.size()));
    if (!WinHttpReadData(request, call.buffer.data(), want, &call.got)) {
      call.error = GetLastError();
      return;
    }
  }
  call.ok = true;
}

}  // namespace

int NetworkStartup() {
  std::lock_guard<std::mutex> lock(g_networkMutex);
  ++g_networkUsers;  // WinHTTP needs no global start
  return 0;
}

void NetworkShutdown() {
  std::lock_guard<std::mutex> lock(g_networkMutex);
  if (g_networkUsers > 0) --g_networkUsers;
}

bool NetworkAvailable() { return true; }

// HTTPS on Windows trusts the system's store; a test CA file would have to be installed
// there, which a test must not do to the user's machine.
void SetHttpsTrustFileForTests(const std::string&) {}

// Shared with the worker of a step still running, which keeps them open until its call
// returns, even after this connection is gone.
struct HttpConnection::Handles {
  std::wstring sessionProxy;  // the proxy the session goes through; empty: straight on
  std::shared_ptr<WinHttpHandle> session;
  std::shared_ptr<WinHttpHandle> connect;
  std::shared_ptr<WinHttpHandle> request;
  std::string method;
  std::string target;
  bool lengthKnown = false;
  unsigned long long contentLength = 0;
  unsigned long long received = 0;
  bool bodyDone = false;
};

struct HttpCallbacks {
  // The session and the connection through proxy (empty: straight on).
  static bool OpenSession(HttpConnection* c, const std::wstring& proxy);
  // One blocking receive of at most max bytes into out: the count, 0 at the end, -1 on failure.
  static long Receive(HttpConnection* c, char* out, size_t max);
  // When the step about to run is given up: nothing moved for the time-out, or the
  // exchange limit, whichever comes first.
  static long long GiveUpAt(const HttpConnection* c) {
    const long long idle = c->lastActivityMs_ + c->timeoutMs_;
    return c->deadlineMs_ > 0 ? std::min(idle, c->deadlineMs_) : idle;
  }
  // GiveUpWhenDue, and when the exchange goes on: the next blocking receive may take what is
  // left of the exchange, never more (this is what bounds a given-up worker where closing
  // the handle does not end its call).
  static bool GiveUpWhenDue(HttpConnection* c) {
    if (c->GiveUpWhenDue()) return true;
    if (c->deadlineMs_ <= 0) return false;
    const long long left = std::min<long long>(c->timeoutMs_, c->deadlineMs_ - NowMs());
    if (left <= 0) return c->GiveUpWhenDue();  // the limit passed meanwhile
    DWORD leftMs = static_cast<DWORD>(left);
    HINTERNET request = c->handles_->request->Get();
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &leftMs, sizeof leftMs);
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &leftMs, sizeof leftMs);
    return false;
  }
  // True when the step's call returned; else fails the transfer with the reason.
  static bool StepDone(HttpConnection* c, WinHttpStepEnd end) {
    if (end == WinHttpStepEnd::kDone) return true;
    if (end == WinHttpStepEnd::kCancelled)
      c->Fail("cancelled: the window it waited for has closed");
    else if (c->deadlineMs_ > 0 && NowMs() >= c->deadlineMs_)
      c->Fail("reply not complete within " + std::to_string(c->exchangeLimitMs_) + " ms");
    else
      c->Fail("no data moved for " + std::to_string(c->timeoutMs_) + " ms");
    return false;
  }
};

HttpConnection::~HttpConnection() { CloseRequest(); }

std::unique_ptr<HttpConnection> HttpConnection::Open(const HttpSession& session, const char* host, int port) {
  HttpTarget to;
  if (!ParseHttpTarget(host, port, session.Secure(), &to)) return nullptr;
  std::unique_ptr<HttpConnection> c(new HttpConnection);
  c->handles_ = std::make_unique<Handles>();
  c->userAgent_ = session.UserAgent();
  c->timeoutMs_ = session.TimeoutMs();
  c->host_ = to.host;
  c->secure_ = to.secure;
  c->port_ = to.port;

  // Straight on until a request's URL names a proxy (OpenRequest).
  if (!HttpCallbacks::OpenSession(c.get(), L"")) return nullptr;
  return c;
}

// The session and the connection for one proxy (empty: none). Wine applies a proxy only
// when the session is opened with it (it ignores a request's own proxy option), so a
// request whose URL goes another way gets a session of its own.
bool HttpCallbacks::OpenSession(HttpConnection* c, const std::wstring& proxy) {
  const std::unique_ptr<HttpConnection::Handles>& handles_ = c->handles_;
  const std::string& userAgent_ = c->userAgent_;
  const std::string& host_ = c->host_;
  const int port_ = c->port_;
  handles_->request.reset();
  handles_->connect.reset();
  handles_->session = WinHttpHandle::Wrap(WinHttpOpen(Wide(userAgent_).c_str(),
                                                      proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY
                                                                    : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                                      proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(),
                                                      WINHTTP_NO_PROXY_BYPASS, 0));
  if (!handles_->session) return false;
  handles_->sessionProxy = proxy;
  std::string hostName = host_;
  if (hostName.size() > 2 && hostName.front() == '[' && hostName.back() == ']')
    hostName = hostName.substr(1, hostName.size() - 2);
  handles_->connect = WinHttpHandle::Wrap(
      WinHttpConnect(handles_->session->Get(), Wide(hostName).c_str(), static_cast<INTERNET_PORT>(port_), 0),
      handles_->session);
  return handles_->connect != nullptr;
}

bool HttpConnection::OpenRequest(const char* method, const char* target) {
  CloseRequest();
  if (!method || !*method || !IsSendableTarget(target)) return false;
  handles_->method = method;
  handles_->target = target;
  // The user's proxy for this URL (Internet Options, PAC, detection), else straight on.
  std::string hostName = host_;
  if (hostName.size() > 2 && hostName.front() == '[' && hostName.back() == ']')
    hostName = hostName.substr(1, hostName.size() - 2);
  const std::string url = std::string(secure_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + target;
  const ProxyChoice proxy = UserProxyFor(handles_->session->Get(), Wide(url), Wide(hostName), secure_);
  const std::wstring wanted = proxy.viaProxy ? proxy.proxy : std::wstring();
  proxyName_ = proxy.viaProxy ? ProxyHostPort(FromWide(proxy.proxy)) : std::string();
  proxyLoginOffered_ = !proxyName_.empty() && FindProxyLogin(proxyName_, nullptr, nullptr);
  if (wanted != handles_->sessionProxy && !HttpCallbacks::OpenSession(this, wanted)) {
    errorText_ = SystemErrorText(("opening the session, " + proxy.how).c_str());
    return false;
  }
  static const wchar_t* kAccept[] = {L"*/*", L"application/octet-stream", nullptr};
  // The target goes on the request line exactly as given: it is already canonical.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY | (secure_ ? WINHTTP_FLAG_SECURE : 0);
  handles_->request = WinHttpHandle::Wrap(WinHttpOpenRequest(handles_->connect->Get(), Wide(method).c_str(),
                                                             Wide(target).c_str(), L"HTTP/1.1", WINHTTP_NO_REFERER,
                                                             kAccept, flags),
                                          handles_->connect);
  if (!handles_->request) {
    errorText_ = SystemErrorText("WinHttpOpenRequest");
    return false;
  }
  // Redirects are the service's answer to read, not to follow.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  HINTERNET request = handles_->request->Get();
  WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  // Resolving, connecting, sending and each wait for received bytes are limited alike: a
  // receive that sees nothing for the whole time-out is the idle limit. The wait for the
  // reply head is limited too: Wine's default for it is never, and a worker given up on
  // under Wine runs out its own time-outs.
  WinHttpSetTimeouts(request, timeoutMs_, timeoutMs_, timeoutMs_, timeoutMs_);
  DWORD headTimeout = static_cast<DWORD>(timeoutMs_);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headTimeout, sizeof headTimeout);
  if (proxy.viaProxy) {
    // A proxy asking for Windows' own login (NTLM, Negotiate) may have the user's.
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
    WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
  }
  isPost_ = strcmp(method, "POST") == 0;
  exchangeLimitMs_ = 0;
  requestOpen_ = true;
  return true;
}

bool HttpConnection::Send(const std::string& extraHeaders, const void* body, size_t bodyLength) {
  if (!requestOpen_ || running_ || finished_) return false;
  if (WaitsCancelled()) {
    errorText_ = "not sent: the waits were cancelled";
    return false;
  }
  if (bodyLength > 0xFFFFFFFFu) return false;
  auto call = std::make_shared<SendCall>();
  call->headers = Wide("Connection: Keep-Alive\r\n" + extraHeaders);
  if (body && bodyLength) call->body.assign(static_cast<const char*>(body), bodyLength);
  std::string user, password;
  if (!proxyName_.empty() && FindProxyLogin(proxyName_, &user, &password)) {
    call->haveLogin = true;
    call->user = Wide(user);  // the dialog's text, Windows-1252
    call->password = Wide(password);
    SecureZeroMemory(&user[0], user.size());
    if (!password.empty()) SecureZeroMemory(&password[0], password.size());
  }
  running_ = true;
  Touch();
  deadlineMs_ = exchangeLimitMs_ > 0 ? lastActivityMs_ + exchangeLimitMs_ : 0;
  if (HttpCallbacks::GiveUpWhenDue(this)) return false;
  WinHttpStepEnd stepEnd = RunWinHttpStep(handles_->request, HttpCallbacks::GiveUpAt(this),
                                          [call](HINTERNET request) { RunSend(*call, request); });
  if (!HttpCallbacks::StepDone(this, stepEnd)) return false;
  if (!call->ok) {
    if (IsTimeOut(call->error))
      Fail("no data moved for " + std::to_string(timeoutMs_) + " ms");
    else
      Fail(SystemErrorText(call->failedStep, call->error));
    if (deadlineMs_ > 0 && NowMs() >= deadlineMs_)  // the receive time-out was what was left of it
      errorText_ = "reply not complete within " + std::to_string(exchangeLimitMs_) + " ms";
    return false;
  }
  Touch();
  HINTERNET request = handles_->request->Get();
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, &raw[0], &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    Fail(SystemErrorText("reading the reply head"));
    return false;
  }
  raw.resize(size / sizeof(wchar_t));
  std::string head = Narrow(raw.data(), raw.size());
  for (size_t start = 0; start < head.size();) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    if (end > start) TakeHeaderLine(head.data() + start, end - start);
    start = end + 2;
  }
  if (statusCode_ == 0) {
    Fail("the reply has no status line");
    return false;
  }
  headComplete_ = true;
  JudgeProxyReply();
  std::string lengthText;
  if (Header("Content-Length", &lengthText) && !lengthText.empty()) {
    char* endPtr = nullptr;
    unsigned long long value = std::strtoull(lengthText.c_str(), &endPtr, 10);
    if (*endPtr == 0 && std::isdigit(static_cast<unsigned char>(lengthText[0]))) {
      handles_->lengthKnown = true;
      handles_->contentLength = value;
    }
  }
  // A reply to HEAD, and 1xx, 204 and 304 replies, carry no body whatever they announce.
  if (handles_->method == "HEAD" || statusCode_ < 200 || statusCode_ == 204 || statusCode_ == 304)
    handles_->lengthKnown = false, handles_->bodyDone = true;
  return true;
}

void HttpConnection::CloseRequest() {
  if (handles_) {
    handles_->request.reset();  // a worker still inside a call keeps its own hold
    handles_->lengthKnown = handles_->bodyDone = false;
    handles_->contentLength = handles_->received = 0;
  }
  ClearExchange();
}

bool HttpConnection::Header(const char* name, std::string* value) const {
  return name && (headComplete_ || statusCode_ != 0) && FindHeader(name, value);
}


// The proxy's own answer, told from the service's as the Linux transport tells it: a 407;
// over plain HTTP, an error reply without the "Via" line every forwarding proxy adds (or
// one that says it is the proxy's own). Through a tunnel (HTTPS) only the 407 is known as
// the proxy's: WinHTTP hands a refused tunnel over as a failed send.
void HttpConnection::JudgeProxyReply() {
  if (proxyName_.empty() || proxyStatus_ != 0 || !headComplete_ || statusCode_ < 400) return;
  if (statusCode_ == 407 || (!secure_ && (!Header("Via", nullptr) || Header("X-Squid-Error", nullptr) ||
                                          Header("Proxy-Status", nullptr))))
    proxyStatus_ = statusCode_;
}

long HttpCallbacks::Receive(HttpConnection* c, char* out, size_t max) {
  if (c->failed_) return -1;
  if (c->handles_->bodyDone) return 0;
  if (GiveUpWhenDue(c)) return -1;
  DWORD want = static_cast<DWORD>(std::min<size_t>(max, kReadBlock));
  if (c->handles_->lengthKnown) {
    unsigned long long left = c->handles_->contentLength - c->handles_->received;
    if (left == 0) {
      c->handles_->bodyDone = c->finished_ = true;
      return 0;
    }
    if (left < want) want = static_cast<DWORD>(left);
  }
  auto call = std::make_shared<ReadCall>();
  call->buffer.resize(want);
  WinHttpStepEnd stepEnd = RunWinHttpStep(c->handles_->request, GiveUpAt(c),
                                          [call](HINTERNET request) { RunRead(*call, request); });
  if (!StepDone(c, stepEnd)) return -1;
  if (!call->ok) {
    if (IsTimeOut(call->error))
      c->Fail("no data moved for " + std::to_string(c->timeoutMs_) + " ms");
    else
      c->Fail(SystemErrorText("reading the body", call->error));
    if (c->deadlineMs_ > 0 && NowMs() >= c->deadlineMs_)  // the receive time-out was what was left of it
      c->errorText_ = "reply not complete within " + std::to_string(c->exchangeLimitMs_) + " ms";
    return -1;
  }
  const DWORD got = call->got;
  memcpy(out, call->buffer.data(), got);
  if (got == 0) {
    // WinHTTP ends a body cut short without an error: the announced length decides.
    if (c->handles_->lengthKnown && c->handles_->received < c->handles_->contentLength) {
      c->Fail("the body ended after " + std::to_string(c->handles_->received) + " of " +
           std::to_string(c->handles_->contentLength) + " bytes");
      return -1;
    }
    c->handles_->bodyDone = c->finished_ = true;
    return 0;
  }
  c->Touch();
  c->handles_->received += got;
  return static_cast<long>(got);
}

long HttpConnection::Available() {
  if (!headComplete_) return -1;
  if (WaitsCancelled() && !failed_) Fail("cancelled while reading the body");
  if (buffer_.size() > bufferStart_) return static_cast<long>(buffer_.size() - bufferStart_);
  buffer_.resize(kReadBlock);
  bufferStart_ = 0;
  long n = HttpCallbacks::Receive(this, buffer_.data(), kReadBlock);
  buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

long HttpConnection::Read(void* buffer, size_t max) {
  if (!buffer || max == 0) return 0;
  if (!headComplete_) return -1;
  if (WaitsCancelled() && !failed_) Fail("cancelled while reading the body");
  if (buffer_.size() > bufferStart_) return static_cast<long>(TakeWaiting(static_cast<char*>(buffer), max));
  return HttpCallbacks::Receive(this, static_cast<char*>(buffer), max);
}

void HttpConnection::TakeHeaderLine(const char* data, size_t length) {
  const char* end = data + length;
  while (end > data && (end[-1] == '\r' || end[-1] == '\n')) --end;
  const size_t lineLength = static_cast<size_t>(end - data);
  if (ParseStatusLine(data, end, &statusCode_, &reasonPhrase_)) {
    headers_.clear();
    headerBytes_ = 0;
    return;
  }
  if (headerBytes_ + lineLength > kHeaderBytesLimit) return;  // cut off, not trusted
  const char* colon = static_cast<const char*>(memchr(data, ':', lineLength));
  if (!colon || colon == data) return;
  headerBytes_ += lineLength;
  headers_.emplace_back(TrimHeaderText(data, colon), TrimHeaderText(colon + 1, end));
}
