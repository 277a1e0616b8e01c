#include "platform/http_transport.h"
#include "platform/http_target.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/http_exchange.h"
#include "platform/http_transport_curl.h"
#include "platform/message_pump.h"
#include "platform/proxy_login.h"
#include "platform/system_proxy.h"

namespace {

std::mutex g_networkMutex;
int g_networkUsers = 0;
bool g_implicitInit = false;

constexpr int kPollMs = 1000;
// With a window open a wait wakes at least this often even when no event arrives, so the
// toolkit's timers (repaints that handlers schedule) run on time.
constexpr int kPumpPollMs = 20;
constexpr long long kNoLimitBeyondMs = 1LL << 50;  // some 35000 years

std::mutex g_trustMutex;
std::string g_testTrustFile;  // empty: the system's CA store

long long NowMs() { return ExchangeNowMs(); }

}  // namespace

int NetworkStartup() {
  std::lock_guard<std::mutex> lock(g_networkMutex);
  if (g_networkUsers == 0) {
    // A missing library fails the start-up as the library's own set-up would.
    if (!LoadCurlLibrary()) return static_cast<int>(CURLE_FAILED_INIT);
    CURLcode rc = Curl().global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) return static_cast<int>(rc);
  }
  ++g_networkUsers;
  return 0;
}

// The handles of finished requests, kept with their open connection so the next request
// to the same host (scheme, name and port) goes out on it, as the requests' Keep-Alive
// header invites: one idle connection per host, a few hosts at most. The library checks a
// kept connection before using it and opens a new one when the server has closed it.
namespace {

struct IdleHandles {
  std::string key;
  CURLM* multi;
  CURL* easy;
};
constexpr size_t kIdleHosts = 4;
std::mutex g_idleMutex;
// Never destroyed: kept handles stay reachable until the library's shutdown frees them.
std::vector<IdleHandles>& Idle() {
  static auto* idle = new std::vector<IdleHandles>;
  return *idle;
}

void FreeHandles(CURLM* multi, CURL* easy) {
  if (easy) Curl().easy_cleanup(easy);
  if (multi) Curl().multi_cleanup(multi);
}

bool TakeIdle(const std::string& key, CURLM** multi, CURL** easy) {
  std::lock_guard<std::mutex> lock(g_idleMutex);
  std::vector<IdleHandles>& idle = Idle();
  for (auto it = idle.begin(); it != idle.end(); ++it) {
    if (it->key != key) continue;
    *multi = it->multi;
    *easy = it->easy;
    idle.erase(it);
    return true;
  }
  return false;
}

void KeepIdle(std::string key, CURLM* multi, CURL* easy) {
  std::vector<IdleHandles> dropped;
  {
    std::lock_guard<std::mutex> lock(g_idleMutex);
    std::vector<IdleHandles>& idle = Idle();
    for (auto it = idle.begin(); it != idle.end();) {
      if (it->key == key) {
        dropped.push_back(*it);
        it = idle.erase(it);
      } else {
        ++it;
      }
    }
    if (idle.size() >= kIdleHosts) {
      dropped.push_back(idle.front());
      idle.erase(idle.begin());
    }
    idle.push_back({std::move(key), multi, easy});
  }
  for (const IdleHandles& h : dropped) FreeHandles(h.multi, h.easy);
}

void FreeIdle() {
  std::vector<IdleHandles> all;
  {
    std::lock_guard<std::mutex> lock(g_idleMutex);
    all.swap(Idle());
  }
  for (const IdleHandles& h : all) FreeHandles(h.multi, h.easy);
}

std::string HostKey(bool secure, const std::string& host, int port) {
  return (secure ? "https://" : "http://") + host + ":" + std::to_string(port);
}

}  // namespace

void NetworkShutdown() {
  std::lock_guard<std::mutex> lock(g_networkMutex);
  if (g_networkUsers == 0) return;
  if (--g_networkUsers == 0) {
    FreeIdle();
    Curl().global_cleanup();
  }
}

bool NetworkAvailable() {
  std::lock_guard<std::mutex> lock(g_networkMutex);
  if (g_networkUsers > 0 || g_implicitInit) return true;
  // Used without a started network layer (tools, tests): set the library up once for the
  // rest of the process, as libcurl itself would on the first handle.
  g_implicitInit = LoadCurlLibrary() && Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return g_implicitInit;
}

struct HttpCallbacks {
  static size_t Header(char* data, size_t size, size_t count, void* self) {
    auto* c = static_cast<HttpConnection*>(self);
    c->Touch();
    c->TakeHeaderLine(data, size * count);
    return size * count;
  }
  static size_t Body(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpConnection*>(self)->TakeBody(data, size * count);
  }
  // Upload progress counts as activity for the time-out; downloads are seen in Body.
  static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow) {
    auto* c = static_cast<HttpConnection*>(self);
    if (upNow != c->lastUpNow_) {
      c->lastUpNow_ = upNow;
      c->Touch();
    }
    return 0;
  }
};

void SetHttpsTrustFileForTests(const std::string& caFile) {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  g_testTrustFile = caFile;
}

struct HttpConnection::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool attached = false;
  bool reusable = false;  // the last request ended well: its connection is worth keeping
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Handles() {
    Detach();
    if (headers) Curl().slist_free_all(headers);
    if (easy) Curl().easy_cleanup(easy);
    if (multi) Curl().multi_cleanup(multi);
  }
  void Detach() {
    if (attached) Curl().multi_remove_handle(multi, easy);
    attached = false;
  }
};

namespace {

// The service's certificate is checked against the system's CA store (libcurl's default
// bundle) and must name the host; nothing older than TLS 1.2 is spoken. These are libcurl's
// defaults too, set here so that no default elsewhere can loosen them.
bool ApplyTlsOptions(CURL* easy) {
  bool ok = Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK && ok;
  ok = Curl().easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK && ok;
  std::lock_guard<std::mutex> lock(g_trustMutex);
  if (!g_testTrustFile.empty()) {
    ok = Curl().easy_setopt(easy, CURLOPT_CAINFO, g_testTrustFile.c_str()) == CURLE_OK && ok;
    Curl().easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
  return ok;
}

// "host:port" of a proxy URL (the default port of its scheme when it names none); empty when
// the URL names no host.
std::string ProxyHostPort(const std::string& proxyUrl) {
  CURLU* u = Curl().url();
  if (!u) return std::string();
  std::string name;
  char* host = nullptr;
  char* port = nullptr;
  if (Curl().url_set(u, CURLUPART_URL, proxyUrl.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      Curl().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    if (Curl().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) port = nullptr;
    name = std::string(host) + ":" + (port ? port : "1080");
  }
  Curl().free(host);
  Curl().free(port);
  Curl().url_cleanup(u);
  return name;
}

}  // namespace

HttpConnection::~HttpConnection() {
  // Only a request that ended well leaves a connection worth keeping; an abandoned or failed
  // transfer's connection is closed with its handles.
  CloseRequest();
  if (!handles_ || !handles_->multi || !handles_->easy || !handles_->reusable) return;
  Curl().easy_reset(handles_->easy);  // nothing of this object stays referenced; the connection does
  KeepIdle(HostKey(secure_, host_, port_), handles_->multi, handles_->easy);
  handles_->multi = nullptr;
  handles_->easy = nullptr;
}

std::unique_ptr<HttpConnection> HttpConnection::Open(const HttpSession& session, const char* host, int port) {
  HttpTarget to;
  if (!ParseHttpTarget(host, port, session.Secure(), &to)) return nullptr;
  if (!LoadCurlLibrary()) return nullptr;
  std::unique_ptr<HttpConnection> c(new HttpConnection);
  c->handles_ = std::make_unique<Handles>();
  if (!TakeIdle(HostKey(to.secure, to.host, to.port), &c->handles_->multi, &c->handles_->easy)) {
    c->handles_->multi = Curl().multi_init();
    c->handles_->easy = Curl().easy_init();
  }
  if (!c->handles_->multi || !c->handles_->easy) return nullptr;
  c->userAgent_ = session.UserAgent();
  c->timeoutMs_ = session.TimeoutMs();
  c->host_ = to.host;
  c->secure_ = to.secure;
  c->port_ = to.port;
  return c;
}

bool HttpConnection::OpenRequest(const char* method, const char* target) {
  CloseRequest();
  if (!method || !*method || !IsSendableTarget(target)) return false;
  CURL* easy = handles_->easy;
  Curl().easy_reset(easy);

  std::string hostPart = host_;
  if (hostPart.find(':') != std::string::npos && hostPart.front() != '[') hostPart = "[" + hostPart + "]";
  std::string url = (secure_ ? "https://" : "http://") + hostPart + ":" + std::to_string(port_) + target;
  long lowSpeedSeconds = std::max(1L, static_cast<long>((timeoutMs_ + 999) / 1000));

  bool ok = Curl().easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
  // The target is sent exactly as built: no squashing of "./" or "../" by the library.
  Curl().easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, secure_ ? "https" : "http");
#endif
  if (secure_ && !ApplyTlsOptions(easy)) ok = false;
  Curl().easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Curl().easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs_));
  // Receive and send time-outs: a transfer that moves less than one byte per second for
  // that long is given up.
  Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kBufferLimit));
  Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpCallbacks::Header);
  Curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpCallbacks::Body);
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
  Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpCallbacks::Progress);
  Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  handles_->errorBuffer[0] = 0;
  Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, handles_->errorBuffer);
  ApplyProxy(url);
  if (strcmp(method, "GET") == 0) {
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (strcmp(method, "POST") == 0) {
    Curl().easy_setopt(easy, CURLOPT_POST, 1L);
  } else {
    Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
  }
  isPost_ = strcmp(method, "POST") == 0;
  exchangeLimitMs_ = 0;
  requestOpen_ = ok;
  return ok;
}

void HttpConnection::ApplyProxy(const std::string& url) {
  CURL* easy = handles_->easy;
  proxyName_.clear();
  proxyLoginOffered_ = false;
  const std::string proxy = SystemProxyFor(url);
  // Set even when empty: the system's answer (which has seen the environment) is final.
  Curl().easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  if (proxy.empty()) return;
  proxyName_ = ProxyHostPort(proxy);
  // Whatever scheme the proxy asks for (Basic, Digest, NTLM, Negotiate), libcurl answers it.
  Curl().easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  // A tunnel's own reply head (CONNECT) is the proxy's, never taken for the service's.
  Curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  std::string user, password;
  if (FindProxyLogin(proxyName_, &user, &password)) {
    Curl().easy_setopt(easy, CURLOPT_PROXYUSERNAME, user.c_str());
    Curl().easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.c_str());
    proxyLoginOffered_ = true;
  } else {
    CURLU* u = Curl().url();
    char* given = nullptr;
    if (u && Curl().url_set(u, CURLUPART_URL, proxy.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        Curl().url_get(u, CURLUPART_USER, &given, 0) == CURLUE_OK)
      proxyLoginOffered_ = true;  // the URL's own login, which libcurl takes from it
    Curl().free(given);
    Curl().url_cleanup(u);
  }
  if (!user.empty()) SecureZero(&user[0], user.size());
  if (!password.empty()) SecureZero(&password[0], password.size());
}

bool HttpConnection::Send(const std::string& extraHeaders, const void* body, size_t bodyLength) {
  if (!requestOpen_ || running_ || finished_) return false;
  if (WaitsCancelled()) {
    errorText_ = "not sent: the waits were cancelled";
    return false;
  }
  CURL* easy = handles_->easy;
  if (handles_->headers) Curl().slist_free_all(handles_->headers);
  handles_->headers = nullptr;
  curl_slist* list = Curl().slist_append(nullptr, "Accept: */*, application/octet-stream");
  // The service does not answer "100 Continue"; a body goes out with the request at once.
  if (list) list = Curl().slist_append(list, "Expect:");
  if (list) list = Curl().slist_append(list, "Connection: Keep-Alive");
  size_t start = 0;
  while (list && start < extraHeaders.size()) {
    size_t end = extraHeaders.find("\r\n", start);
    if (end == std::string::npos) end = extraHeaders.size();
    std::string line = extraHeaders.substr(start, end - start);
    if (!line.empty()) {
      curl_slist* grown = Curl().slist_append(list, line.c_str());
      if (!grown) {
        Curl().slist_free_all(list);
        list = nullptr;
      }
      list = grown;
    }
    start = end + 2;
  }
  if (!list) return false;
  handles_->headers = list;
  Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  if (isPost_) {
    Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? bodyLength : 0));
    Curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body ? static_cast<const char*>(body) : "");
  }
  if (Curl().multi_add_handle(handles_->multi, easy) != CURLM_OK) return false;
  handles_->attached = true;
  running_ = true;
  lastUpNow_ = 0;
  Touch();
  // 64-bit milliseconds, and a limit beyond any real wait is no limit: the sum cannot
  // overflow, whatever the time-out setting doubled to.
  deadlineMs_ = exchangeLimitMs_ > 0 && exchangeLimitMs_ < kNoLimitBeyondMs ? lastActivityMs_ + exchangeLimitMs_ : 0;
  while (!headComplete_ && !finished_) {
    Perform();
    if (!headComplete_) WaitForActivity();
  }
  return headComplete_;
}

void HttpConnection::CloseRequest() {
  if (handles_) {
    if (running_ || finished_) handles_->reusable = finished_ && !failed_;
    handles_->Detach();
  }
  ClearExchange();
}

bool HttpConnection::Header(const char* name, std::string* value) const {
  return headComplete_ && name && FindHeader(name, value);
}

long HttpConnection::Available() {
  if (!WaitForBody()) return failed_ ? -1 : 0;
  return static_cast<long>(buffer_.size() - bufferStart_);
}

long HttpConnection::Read(void* buffer, size_t max) {
  if (!buffer || max == 0) return 0;
  char* out = static_cast<char*>(buffer);
  size_t n = 0;
  if (buffer_.size() > bufferStart_) {
    // Bytes already waiting come first.
    n = TakeWaiting(out, max);
    if (bufferStart_ < buffer_.size()) return static_cast<long>(n);
    // A read stays a block, however large the reader's buffer.
    const size_t room = std::min(max, kBufferLimit);
    if (n >= room || !running_ || finished_) return static_cast<long>(n);
    // Room is left: what the library can hand over without waiting goes straight after them.
    direct_ = out + n;
    directRoom_ = room - n;
    directGot_ = 0;
    if (paused_) {
      paused_ = false;
      Touch();
      Curl().easy_pause(handles_->easy, CURLPAUSE_CONT);
    }
    Perform();
    n += directGot_;
    direct_ = nullptr;
    directRoom_ = directGot_ = 0;
    return static_cast<long>(n);
  }
  // Nothing waiting: the library's next chunks go straight into the reader's buffer, one
  // copy instead of two for a reader whose blocks are as large as the library's buffer.
  direct_ = out;
  directRoom_ = std::min(max, kBufferLimit);
  directGot_ = 0;
  const bool ready = WaitForBody();
  n = directGot_;
  direct_ = nullptr;
  directRoom_ = directGot_ = 0;
  if (n > 0) return static_cast<long>(n);
  if (!ready) return failed_ ? -1 : 0;
  // Only a chunk held back by an earlier pause can have arrived here instead.
  return static_cast<long>(TakeWaiting(out, max));
}

bool HttpConnection::WaitForBody() {
  if (!headComplete_) return false;
  if (WaitsCancelled()) {
    // Not even the bytes already here are handed out: the reader stops at once.
    if (!failed_) Fail("cancelled while reading the body");
    return false;
  }
  while (buffer_.size() == bufferStart_ && directGot_ == 0) {
    if (paused_) {
      // Hands the chunk refused earlier back to OnBody, which now has room for it.
      paused_ = false;
      Touch();  // time spent paused is the reader's, not the server's
      Curl().easy_pause(handles_->easy, CURLPAUSE_CONT);
      continue;
    }
    if (finished_ || !running_) return false;
    Perform();
    // Only wait on the socket when this round brought nothing to hand out.
    if (buffer_.size() == bufferStart_ && directGot_ == 0) WaitForActivity();
  }
  return true;
}

void HttpConnection::Perform() {
  if (!running_ || finished_) return;
  int stillRunning = 0;
  CURLMcode mc = Curl().multi_perform(handles_->multi, &stillRunning);
  if (mc != CURLM_OK) {
    finished_ = failed_ = true;
    errorText_ = Curl().multi_strerror(mc);
    return;
  }
  int queued = 0;
  while (CURLMsg* msg = Curl().multi_info_read(handles_->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != handles_->easy) continue;
    finished_ = true;
    failed_ = msg->data.result != CURLE_OK;
    if (failed_)
      errorText_ = handles_->errorBuffer[0] ? handles_->errorBuffer : Curl().easy_strerror(msg->data.result);
    // A proxy's refusal of a login: the head held back as provisional was the last one.
    if (!failed_ && !headComplete_ && statusCode_ == 407) headComplete_ = true;
    JudgeProxyReply();
  }
}

void HttpConnection::JudgeProxyReply() {
  if (proxyName_.empty() || proxyStatus_ != 0) return;
  if (failed_ && !headComplete_) {
    // A tunnel (HTTPS through the proxy) that the proxy refused.
    long connectCode = 0;
    Curl().easy_getinfo(handles_->easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode >= 300) proxyStatus_ = static_cast<int>(connectCode);
    return;
  }
  if (!headComplete_ || secure_ || statusCode_ < 400) return;
  // Plain HTTP through the proxy: a forwarded reply carries the proxy's "Via" line (every
  // proxy must add one); the proxy's own error reply carries none, or, as squid's, says it
  // is one.
  if (statusCode_ == 407 || !Header("Via", nullptr) || Header("X-Squid-Error", nullptr) ||
      Header("Proxy-Status", nullptr))
    proxyStatus_ = statusCode_;
}

void HttpConnection::WaitForActivity() {
  if (!running_ || finished_ || paused_) return;
  if (GiveUpWhenDue()) return;
  const long long now = NowMs();
  const int display = PendingMessagesDescriptor();
  long long waitMs = std::min<long long>(display >= 0 ? kPumpPollMs : kPollMs, timeoutMs_ - (now - lastActivityMs_));
  if (deadlineMs_ > 0) waitMs = std::min(waitMs, deadlineMs_ - now);
  waitMs = std::max(1LL, waitMs);
  curl_waitfd events = {display, CURL_WAIT_POLLIN, 0};
  Curl().multi_poll(handles_->multi, display >= 0 ? &events : nullptr, display >= 0 ? 1 : 0, static_cast<int>(waitMs),
                  nullptr);
  // The window's events are handled as they come (and its timers every few milliseconds);
  // a handler may cancel this very wait.
  if (display >= 0 && (events.revents != 0 || NowMs() - lastPumpMs_ >= kPumpPollMs)) {
    PumpPendingMessages();
    lastPumpMs_ = NowMs();
  }
  if (GiveUpWhenDue()) return;
  // The receive and send time-out: nothing arrived and nothing left for that long.
  if (NowMs() - lastActivityMs_ >= timeoutMs_) Fail("no data moved for " + std::to_string(timeoutMs_) + " ms");
}

void HttpConnection::TakeHeaderLine(const char* data, size_t length) {
  // Trailers after a chunked body, or anything after the final head, are not needed.
  if (headComplete_) return;
  const char* end = data + length;
  while (end > data && (end[-1] == '\r' || end[-1] == '\n')) --end;
  size_t lineLength = static_cast<size_t>(end - data);

  if (ParseStatusLine(data, end, &statusCode_, &reasonPhrase_)) {
    // A new status line: an interim (1xx) reply's headers are forgotten.
    headers_.clear();
    headerBytes_ = 0;
    return;
  }
  if (lineLength == 0) {
    // With a login offered, a proxy's 407 is a step of its authentication (Digest, NTLM):
    // libcurl answers it and the next head follows; only the transfer's end makes it final.
    if (statusCode_ == 407 && proxyLoginOffered_ && !proxyName_.empty()) return;
    if (statusCode_ >= 200) {
      headComplete_ = true;
      JudgeProxyReply();
    }
    return;
  }
  if (statusCode_ == 0 || headerBytes_ + lineLength > kHeaderBytesLimit) return;
  headerBytes_ += lineLength;
  if ((data[0] == ' ' || data[0] == '\t') && !headers_.empty()) {
    headers_.back().second += " " + TrimHeaderText(data, end);  // folded continuation line
    return;
  }
  const char* colon = static_cast<const char*>(memchr(data, ':', lineLength));
  if (!colon) return;
  std::string name = TrimHeaderText(data, colon);
  if (name.empty()) return;
  headers_.emplace_back(std::move(name), TrimHeaderText(colon + 1, end));
}

size_t HttpConnection::TakeBody(const char* data, size_t length) {
  size_t pending = buffer_.size() - bufferStart_;
  if (direct_ && pending == 0 && directGot_ < directRoom_) {
    // A reader is waiting with a buffer of its own: the library's chunks (it hands them over
    // in pieces smaller than its buffer) fill it, and only what does not fit waits here.
    Touch();
    const size_t taken = std::min(length, directRoom_ - directGot_);
    memcpy(direct_ + directGot_, data, taken);
    directGot_ += taken;
    if (taken == length) return length;
    buffer_.clear();
    bufferStart_ = 0;
    if (buffer_.capacity() < kBufferLimit) buffer_.reserve(kBufferLimit);
    buffer_.insert(buffer_.end(), data + taken, data + length);
    return length;
  }
  // Keep at most one block waiting; libcurl offers the same chunk again after unpausing.
  if (pending > 0 && pending + length > kBufferLimit) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (bufferStart_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(bufferStart_));
    bufferStart_ = 0;
  }
  if (buffer_.capacity() < kBufferLimit) buffer_.reserve(kBufferLimit);
  Touch();
  buffer_.insert(buffer_.end(), data, data + length);
  return length;
}

