// The half of HttpConnection that talks to no HTTP library, the same for libcurl
// (http_transport.cpp) and WinHTTP (win32/http_transport.cpp): the session's settings, the
// reply head kept, the body bytes waiting, and the exchange limit and idle time-out.
#include "platform/http_exchange.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/http_transport.h"
#include "platform/message_pump.h"

long long ExchangeNowMs() {
  using namespace std::chrono;
  // A steady clock keeps time-outs right when the system time is changed.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A time-out of zero or less becomes 60000 ms.
HttpSession::HttpSession(std::string userAgent, int timeoutMs, bool secure)
    : userAgent_(std::move(userAgent)), timeoutMs_(timeoutMs > 0 ? timeoutMs : 60000), secure_(secure) {}

void HttpConnection::LimitExchange(long long ms) { exchangeLimitMs_ = ms > 0 ? ms : 0; }

void HttpConnection::ClearExchange() {
  requestOpen_ = running_ = finished_ = failed_ = givenUp_ = paused_ = headComplete_ = isPost_ = false;
  proxyStatus_ = 0;
  exchangeLimitMs_ = deadlineMs_ = 0;
  statusCode_ = 0;
  reasonPhrase_.clear();
  headers_.clear();
  headerBytes_ = 0;
  buffer_.clear();
  // clear keeps the capacity, so this asks for the memory back as well.
  buffer_.shrink_to_fit();
  bufferStart_ = 0;
}

bool HttpConnection::FindHeader(const char* name, std::string* value) const {
  // Searched from the end, so the last of several headers with the same name wins.
  for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
    if (strcasecmp(it->first.c_str(), name) == 0) {
      if (value) *value = it->second;
      return true;
    }
  }
  return false;
}

size_t HttpConnection::TakeWaiting(char* out, size_t max) {
  const size_t n = std::min(max, buffer_.size() - bufferStart_);
  memcpy(out, buffer_.data() + bufferStart_, n);
  // Moves the start instead of erasing: with 10 bytes waiting and max 4, calls return 4, 4 and 2,
  // and the last one resets the buffer.
  bufferStart_ += n;
  if (bufferStart_ == buffer_.size()) {
    buffer_.clear();
    bufferStart_ = 0;
  }
  return n;
}

bool HttpConnection::GiveUpWhenDue() {
  // True means the wait is over, which includes an exchange that ended normally; failed_ tells
  // them apart.
  if (finished_) return true;
  if (WaitsCancelled()) {
    Fail("cancelled: the window it waited for has closed");
    return true;
  }
  if (deadlineMs_ > 0 && ExchangeNowMs() >= deadlineMs_) {
    Fail("reply not complete within " + std::to_string(exchangeLimitMs_) + " ms");
    return true;
  }
  return false;
}

void HttpConnection::Fail(std::string why) {
  finished_ = failed_ = true;
  const long long now = ExchangeNowMs();
  // Marks failures that come from cancelling, the deadline or the idle time-out, judged by the
  // state at this moment and not by the text in why.
  givenUp_ = WaitsCancelled() || (deadlineMs_ > 0 && now >= deadlineMs_) || now - lastActivityMs_ >= timeoutMs_;
  errorText_ = std::move(why);
}

// Restarts the idle time-out but leaves the exchange deadline as it is.
void HttpConnection::Touch() { lastActivityMs_ = ExchangeNowMs(); }
