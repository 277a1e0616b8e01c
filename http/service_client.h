// A connection to one server of the service: where it is, the account data sent with a
// request, the device identifier, the HTTP handles of the exchange in progress and the
// reply of the last request. Every service exchange of the program goes through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "http/request_options.h"
#include "platform/http_transport.h"
#include "support/error_context.h"

class ServiceClient : public SocketOwner {
 public:
  // Text fields keep at most their size minus one characters; longer input is cut.
  static constexpr size_t kTextSize = 1024;
  static constexpr size_t kVersionSize = 10;
  static constexpr size_t kAuthModeSize = 32;
  // httpStatus when a request produced no answer.
  static constexpr int kNoAnswer = 501;
  static constexpr int kDefaultPort = 80;

  ServiceClient();
  ~ServiceClient() override;
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // host, deviceId and version change only when given (and not the field itself); login
  // and password are always replaced (null clears them); port is always set; the
  // authentication mode goes back to "pln".
  void Configure(const char* newHost, int newPort, const char* newLogin, const char* newPassword,
                 const char* newDeviceId, const char* newDeviceIdVersion);
  void SetServer(const char* newHost, int newPort);
  void SetLogin(const char* text);
  void SetPassword(const char* text);
  void SetShopName(const char* text);
  void SetServiceName(const char* text);
  void SetAuthMode(const char* text);
  void SetBetaLevel(int level) { betaLevel = level; }
  void SetAutoValue(int value) { autoValue = value; }
  void SetShopId(int id) { shopId = id; }

  // The HTTP session: opens the session and the connection (reusing open ones), reads the
  // status of a reply, and closes both handles.
  bool _connect();
  bool CheckStatus(HttpConnection& request);
  void Disconnect();

  // The service request forms.
  std::string BuildCredentials(int flags) const;
  int GenericGetService(const char* name, const RequestOptions& options);
  // options.flags are not sent with a form: its body carries what the service needs.
  int GenericPostService(const char* name, const RequestOptions& options, const char* formBody);

  // Lines of the last reply; the texts live inside replyBuffer until the next request.
  char* FirstLine();
  char* NextLine();

  // Makes room for a reply of length bytes plus its terminating zero, all zeroed, and
  // restarts line reading. False (and replyLength 0) when the memory cannot be had.
  bool PrepareReply(size_t length);
  // Empties the held reply (its memory is kept): once a reply has come, what the client
  // holds is that reply's body or nothing, never an earlier reply's.
  void ForgetReply();
  // Reads a reply body of length bytes into replyBuffer (a cut body is reported and makes
  // the status 501). False, with replyLength 0, when the memory cannot be had.
  bool StoreReplyBody(HttpConnection& request, long long length);
  // The longest a whole service exchange may take: kReplyTimeFactor times the session's
  // time-out, in 64 bits (the time-out is a setting and may be large).
  long long ReplyTimeLimit() const;
  // Records a failed step: lastFailure, the error context and, when new, the CONTEXT line.
  void ReportFailure(int code, uint32_t details, int line, const char* comment);
  // Takes the request's proxy and, when the proxy answered for itself, its status.
  void NoteProxy(const HttpConnection& request);

  // What a CONTEXT record shows of this client.
  const char* ContextCommand() const override { return command; }
  const char* ContextLogin() const override { return login; }
  const char* ContextPartnerIdentity() const override { return partnerIdentity; }
  const char* ContextDeviceId() const override { return deviceId; }
  const char* ContextDeviceIdVersion() const override { return deviceIdVersion; }
  const char* ContextHost() const override { return host; }
  int ContextPort() const override { return port; }
  std::string ContextContent() const override {
    if (!replyBuffer || replyLength <= 0) return std::string();
    return std::string(replyBuffer, strnlen(replyBuffer, static_cast<size_t>(replyLength)));
  }
  int ContextContentLength() const override { return replyLength; }
  int ContextHttpStatus() const override { return httpStatus; }
  const char* ContextStatusText() const override { return statusText; }

  char command[kTextSize];          // reported as cmd; never filled by this program
  char login[kTextSize];
  char partnerIdentity[kTextSize];  // reported as loginxel; never filled by this program
  char password[kTextSize];         // the stored password form
  char deviceId[kTextSize];
  char deviceIdVersion[kVersionSize];
  char serviceName[kTextSize];
  char host[kTextSize];
  int32_t port = 0;
  int32_t betaLevel = 0;
  int32_t autoValue = 0;
  char shopName[kTextSize];
  int32_t shopId = 0;
  char authMode[kAuthModeSize];     // "pln", "xellogin", "magiccode" or "serial"
  char* replyBuffer = nullptr;      // body of the last reply and one zero byte; owned
  int32_t replyLength = 0;
  char* currentLine = nullptr;
  char* replyCursor = nullptr;
  int32_t httpStatus = kNoAnswer;
  char statusText[kTextSize];
  int32_t lastFailure = 0;          // SocketErrorCode of the last failed step
  // The HTTP library's text for the last failed step of the current request ("Connection
  // refused", a time-out...); empty when the step failed without one.
  std::string lastTransportError;
  // The proxy of the current request ("host:port", empty: none) and, when the proxy itself
  // answered or refused instead of the service, its status (HttpConnection::ProxyStatus).
  std::string proxyName;
  int proxyStatus = 0;
  // What went wrong in the last file reception, in one line for the logs ("digest
  // mismatch: ...", "short body: ...", ...); empty after a success.
  std::string failureDetail;
  std::unique_ptr<HttpConnection> connectHandle;
  std::unique_ptr<HttpSession> internetHandle;

 private:
  size_t replyCapacity_ = 0;  // bytes of replyBuffer; grows, never shrinks
};

// Copies text into a fixed field of size bytes, cut to size - 1 characters; null clears.
void CopyField(char* field, size_t size, const char* text);
