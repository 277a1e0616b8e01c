// The HTTP session of a service client: one session and one connection per request,
// opened by _connect and closed by Disconnect, and the status rule of the service's replies.
#include <strings.h>

#include <cstring>
#include <new>
#include <string>

#include "config/service_settings.h"
#include "http/debug_trace.h"
#include "http/reply_lines.h"
#include "http/service_client.h"
#include "http/socket_scope.h"
#include "http/user_agent.h"

namespace {

// Reason phrases behind which the service's scripts put the real status into a "Status"
// header (their web server answers for them with a placeholder).
bool IsPlaceholderReason(const char* reason) {
  return strcasecmp(reason, "Undescribed") == 0 || strcasecmp(reason, "ok") == 0;
}

}  // namespace

bool ServiceClient::_connect() {
  SocketScope scope(this, SOCK__connect);
  lastTransportError.clear();  // a new request: the text of an earlier one no longer applies
  proxyName.clear();
  proxyStatus = 0;
  const std::string agent = UserAgent();
  if (!NetworkAvailable()) {
    ReportFailure(SERR_InternetAttemptConnect, 0, __LINE__, nullptr);
    return false;
  }
  DebugTrace trace;
  if (!internetHandle) {
    const ServiceSettings settings = LoadServiceSettings();
    internetHandle.reset(new (std::nothrow) HttpSession(agent, settings.timeoutMs, settings.secure));
    if (!internetHandle) {
      ReportFailure(SERR_InternetOpen, 0, __LINE__, nullptr);
      return false;
    }
  }
  if (trace.Level() > 1) {
    trace.Line(">>>>> Connect : INTERNET OPEN done");
    trace.Line(">>>>> Connect : NO OPTIONS SET ");
  }
  if (!connectHandle) {
    connectHandle = HttpConnection::Open(*internetHandle, host, port);
    if (!connectHandle) {
      ReportFailure(SERR_InternetConnect, CTX_SERVER, __LINE__, nullptr);
      Disconnect();
      trace.Line(">>>>> Connect : INTERNET CONNECT FAILED !! ");
      return false;
    }
  }
  if (trace.Level() > 1) trace.Line(">>>>> Connect : INTERNET CONNECT ok not null ");
  return true;
}

bool ServiceClient::CheckStatus(HttpConnection& request) {
  SocketScope scope(this, SOCK_CheckStatus);
  httpStatus = kNoAnswer;
  NoteProxy(request);
  if (!request.HasStatus()) {
    statusText[0] = '\0';
    ReportFailure(SERR_QueryInfo, CTX_STATUS, __LINE__, nullptr);
    return false;
  }
  CopyField(statusText, sizeof statusText, request.ReasonPhrase().c_str());
  httpStatus = request.StatusCode();
  std::string value;
  if (IsPlaceholderReason(statusText) && request.Header("Status", &value)) {
    // "404 Not found": the first word is the status, the second (one word) its text.
    char words[kTextSize];
    CopyField(words, sizeof words, value.c_str());
    char* save = nullptr;
    if (char* first = strtok_r(words, " ", &save)) {
      httpStatus = ReplyNumber(first);
      if (char* second = strtok_r(nullptr, " ", &save)) CopyField(statusText, sizeof statusText, second);
    }
  }
  return true;
}

void ServiceClient::Disconnect() {
  connectHandle.reset();
  internetHandle.reset();
}
