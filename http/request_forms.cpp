#include "http/request_forms.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "http/credential_seal.h"
#include "http/debug_trace.h"
#include "http/request_flags.h"
#include "http/service_client.h"
#include "http/socket_scope.h"
#include "platform/crypto.h"

namespace {

const char* const kServicesRoot = "/services/";
const char* const kDefaultShop = "Pellanor";
const char* const kScriptExtension = ".PHP";
constexpr int kDeviceIdMajor = 1;
constexpr int kDeviceIdMinor = 0;
constexpr int kEmptyReply = 502;  // a reply that announced no body where one was needed

bool NeedsPercent(unsigned char c) {
  static const char kReserved[] = "\"<>%\\^[]`+$,@:;/!#?=&";
  // Zero is caught by c <= 32 and so never reaches strchr, which would match it against the
  // terminator of the list.
  return c <= 32 || c >= 123 || strchr(kReserved, c) != nullptr;
}

// The name is cut to 511 characters before the extension is added. A name with a dot anywhere
// keeps its form: "check" becomes "check.PHP", "check.txt" stays.
std::string ScriptName(const char* name, bool addExtension) {
  std::string script = name ? std::string(name, strnlen(name, kScriptNameMax)) : std::string();
  if (addExtension && script.find('.') == std::string::npos) script += kScriptExtension;
  return script;
}

}  // namespace

std::string ProtocolVersion() {
  char text[16];
  snprintf(text, sizeof text, "%d.%d", kProtocolMajor, kProtocolMinor);
  return text;
}

std::string PercentEncode(const char* text) {
  std::string out;
  if (!text) return out;
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // The high and low four bits index kHex: "@" is 0x40 and becomes "%40". Reading through
    // unsigned char keeps bytes above 127 from giving negative indexes.
    if (NeedsPercent(*p)) {
      out += '%';
      out += kHex[*p >> 4];
      out += kHex[*p & 0x0F];
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

// Accepts blanks around one optionally signed number: " 12 " gives 12, "12abc" is refused and
// leaves *length untouched. A negative number is passed on, so callers must test for it.
bool ReplyContentLength(const HttpConnection& request, long long* length) {
  std::string value;
  if (!request.Header("Content-Length", &value)) return false;
  const char* p = value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    // Tested before the multiplication: n is at most 2^53 here, so ten times n plus a digit still
    // fits in 64 bits.
    if (n > (1LL << 53)) return false;  // no real reply is that long
    n = n * 10 + (*p - '0');
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  *length = negative ? -n : n;
  return true;
}

size_t ReadReplyBody(HttpConnection& request, char* dest, size_t length) {
  size_t received = 0;
  while (received < length) {
    long available = request.Available();
    if (available <= 0) break;
    // Bounded by the room left as well as by what is available, so dest is never overrun.
    size_t want = std::min(static_cast<size_t>(available), length - received);
    long n = request.Read(dest + received, want);
    if (n <= 0) break;
    received += static_cast<size_t>(n);
  }
  return received;
}

// Chooses the text by authentication mode. In "pln" with login "ann", password "x" and the default
// shop, REQ_SHOP_LOGIN gives "ann" and REQ_PASSWORD adds "/x"; shop id 7 gives
// "BSHOPID:7/login:ann;pwd:x" instead. The result is clear text, so it must be sealed before it
// enters a path.
std::string ServiceClient::BuildCredentials(int flags) const {
  const bool encode = (flags & REQ_ENCODE) != 0;
  const std::string prefix = encode ? "u/" : "";
  const std::string user = encode ? PercentEncode(login) : std::string(login);
  const std::string secret = encode ? PercentEncode(password) : std::string(password);
  std::string text = prefix;

  if (strcasecmp(authMode, "pln") == 0) {
    const std::string shopIdForm =
        prefix + "BSHOPID:" + std::to_string(shopId) + "/login:" + user + ";pwd:" + secret;
    if (flags & REQ_SHOP_LOGIN) {
      // A shop id wins over a shop name. Both of these forms include the password whether or not
      // REQ_PASSWORD is set.
      if (shopId != 0) {
        text = shopIdForm;
      } else if (strcasecmp(shopName, kDefaultShop) != 0) {
        text = prefix + "BSHOP:" + shopName + "/login:" + user + ";pwd:" + secret;
      } else {
        text += user;
        if (flags & REQ_PASSWORD) text += "/" + secret;
      }
    }
    // Replaces whatever REQ_SHOP_LOGIN produced, even when the shop id is 0.
    if (flags & REQ_BSHOPID) text = shopIdForm;
  } else if (strcasecmp(authMode, "xellogin") == 0) {
    text += "MODE:XELLOGIN/login:" + user + ";pwd:" + secret;
  } else if (strcasecmp(authMode, "magiccode") == 0) {
    text += "MODE:MAGICCODE/code:" + user;
  } else if (strcasecmp(authMode, "serial") == 0) {
    text += "MODE:SERIAL/";
  }
  return text;
}

int ServiceClient::GenericGetService(const char* name, const RequestOptions& options) {
  SocketScope scope(this, SOCK_GenericGetService);
  const bool readBody = options.readBody, addExtension = options.addExtension;
  const int flags = options.flags;
  const char* extraQuery = options.extraQuery;
  const std::string script = ScriptName(name, addExtension);
  if (!_connect()) {
    httpStatus = kNoAnswer;
    return kNoAnswer;
  }
  const std::string version = ProtocolVersion();
  std::string path = kServicesRoot + script + "?version=" + version;
  httpStatus = kNoAnswer;

  if (flags != 0) {
    // Credentials never travel in clear: without sealed pieces nothing is sent at all.
    std::string text = BuildCredentials(flags);
    auto separator = [&text]() { return text.empty() ? "" : "/"; };
    if (flags & REQ_DEVICE) {
      char versionText[16];
      snprintf(versionText, sizeof versionText, "%d.%d", kDeviceIdMajor, kDeviceIdMinor);
      text += separator();
      text += deviceId;
      text += "/";
      text += versionText;
    }
    if (flags & REQ_AUTO) {
      text += separator();
      text += "AUTO:" + std::to_string(autoValue);
    }
    if (text.empty()) {
      ReportFailure(SERR_GenericFailed, CTX_SERVER, __LINE__, "no credential text to seal");
      Disconnect();
      return httpStatus;
    }
    SealedText sealed = SealAndForget(text);
    if (!sealed.ok || sealed.count == 0) {
      ReportFailure(SERR_GenericFailed, CTX_SERVER, __LINE__, "credential sealing failed, nothing sent");
      Disconnect();
      return httpStatus;
    }
    static const char* const kPieceNames[kSealMaxChunks] = {"&p1=", "&p2=", "&p3="};
    for (int i = 0; i < sealed.count && i < kSealMaxChunks; ++i) path += kPieceNames[i] + sealed.chunk[i];
  }
  if (extraQuery && *extraQuery) {
    path += "&";
    path += extraQuery;
  }
  if (path.size() >= kPathAreaSize) {
    ReportFailure(SERR_OpenRequest, CTX_SERVER, __LINE__, "request path longer than its 8192-byte area");
    Disconnect();
    return httpStatus;
  }

  DebugTrace trace;
  const std::string shown = LoggablePath(path);  // what the logs and error records may hold
  HttpConnection& request = *connectHandle;
  if (trace.On()) trace.Line("REQUEST:\n%s%s", LoggableAddress(request).c_str(), shown.c_str());
  bool statusRead = false;
  if (!request.OpenRequest("GET", path.c_str())) {
    ReportFailure(SERR_OpenRequest, CTX_SERVER, __LINE__, shown.c_str());
  } else {
    request.LimitExchange(ReplyTimeLimit());
    if (!request.Send(std::string(), nullptr, 0)) {
      ReportFailure(SERR_SendRequest, CTX_SERVER, __LINE__, shown.c_str());
      CheckStatus(request);
      lastFailure = SERR_SendRequest;  // the step that failed first, not the status read after it
    } else {
      statusRead = CheckStatus(request);
    }
  }
  if (statusRead && readBody) ForgetReply();
  if (statusRead && readBody && httpStatus != 0) {
    long long length = 0;
    if (!ReplyContentLength(request, &length)) {
      ReportFailure(SERR_QueryInfo, 0, __LINE__, nullptr);
    } else if (length <= 0) {
      replyLength = static_cast<int32_t>(std::max(length, static_cast<long long>(INT32_MIN)));
      httpStatus = kEmptyReply;
      ReportFailure(SERR_EmptyContent, 0, __LINE__, nullptr);
    } else if (!StoreReplyBody(request, length)) {
      ReportFailure(SERR_Alloc, 0, __LINE__, nullptr);
    }
  }
  request.CloseRequest();
  Disconnect();
  return httpStatus;
}

long long ServiceClient::ReplyTimeLimit() const {
  // The cast makes the product 64-bit: a time-out of 30000 ms gives 60000. Without a session the
  // result is 0.
  return internetHandle ? static_cast<long long>(kReplyTimeFactor) * internetHandle->TimeoutMs() : 0;
}

bool ServiceClient::StoreReplyBody(HttpConnection& request, long long length) {
  if (static_cast<unsigned long long>(length) > kMaxReplyBytes || !PrepareReply(static_cast<size_t>(length))) {
    replyLength = 0;
    return false;
  }
  size_t received = ReadReplyBody(request, replyBuffer, static_cast<size_t>(length));
  if (received < static_cast<size_t>(length) && request.GivenUp()) {
    // Cut off by the launcher's own limits (time-out, closed window): no answer.
    replyLength = static_cast<int32_t>(received);
    httpStatus = kNoAnswer;
    ReportFailure(SERR_InternetReadFile, CTX_SERVER | CTX_CONTENTLENGTH, __LINE__, "reply body not complete in time");
  } else if (received < static_cast<size_t>(length)) {
    // Servers that overstate their Content-Length exist: the reply is what the server sent
    // before it ended the transfer, and its status stands (the installer's reception stays
    // strict about its length).
    replyLength = static_cast<int32_t>(received);
    DebugTrace trace;
    if (trace.On())
      trace.Line("REPLY: %lld of the %lld announced bytes came before the end", static_cast<long long>(received),
                 length);
  }
  return true;
}

int ServiceClient::GenericPostService(const char* name, const RequestOptions& options, const char* formBody) {
  SocketScope scope(this, SOCK_GenericPostService);
  const bool readBody = options.readBody, addExtension = options.addExtension;
  const char* extraQuery = options.extraQuery;
  const std::string script = ScriptName(name, addExtension);
  if (!_connect()) {
    httpStatus = kNoAnswer;
    return kNoAnswer;
  }
  std::string path = kServicesRoot + script + "?version=" + ProtocolVersion();
  if (extraQuery && *extraQuery) {
    path += "&";
    path += extraQuery;
  }
  httpStatus = kNoAnswer;
  HttpConnection& request = *connectHandle;
  if (path.size() >= kPathAreaSize || !request.OpenRequest("POST", path.c_str())) {
    ReportFailure(SERR_HTTPOpenRequest, 0, __LINE__, nullptr);
    request.CloseRequest();
    Disconnect();
    return httpStatus;
  }
  const std::string body = formBody ? formBody : "";
  char headers[256];
  snprintf(headers, sizeof headers,
           "Cache-Control: max-age=0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n",
           static_cast<int>(body.size()));
  bool statusRead = false;
  request.LimitExchange(ReplyTimeLimit());
  if (!request.Send(headers, body.data(), body.size())) {
    ReportFailure(SERR_SendRequest, 0, __LINE__, nullptr);
    CheckStatus(request);
    lastFailure = SERR_SendRequest;
  } else {
    statusRead = CheckStatus(request);
  }
  if (statusRead && readBody) ForgetReply();
  DebugTrace trace;
  if (trace.On())
    trace.Line("REQUEST (POST \"%s\"):\n\t%s%s", LoggableForm(body).c_str(), LoggableAddress(request).c_str(),
               LoggablePath(path).c_str());

  long long length = 0;
  if (statusRead && readBody && httpStatus != 0 && ReplyContentLength(request, &length) && length > 0) {
    StoreReplyBody(request, length);  // a POST reports no failed growth
  }
  request.CloseRequest();
  Disconnect();
  return httpStatus;
}
