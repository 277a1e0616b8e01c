/*
 * Holds the server address, account fields and last reply of one client. Text enters the fixed
 * arrays through CopyField, which cuts and terminates it. PrepareReply sizes and zeroes
 * replyBuffer for a new body; FirstLine and NextLine then walk it through the shared replyCursor
 * and currentLine, until ForgetReply or the next PrepareReply resets them. ReportFailure takes
 * error text and proxy data from connectHandle, so it has to run before Disconnect drops that
 * handle.
 */
#include "http/service_client.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "http/device_id.h"
#include "http/reply_lines.h"

namespace {

const char* const kDefaultShopName = "Pellanor";
const char* const kDefaultAuthMode = "pln";
constexpr int kDeviceIdMajor = 1;
constexpr int kDeviceIdMinor = 0;

}  // namespace

void CopyField(char* field, size_t size, const char* text) {
  if (!field || size == 0) return;
  if (!text) {
    field[0] = '\0';
    return;
  }
  // With a size of 10, the 11 characters of "12.34567890" count as 9 and are stored as "12.345678"
  // plus the zero byte.
  size_t n = strnlen(text, size - 1);
  memmove(field, text, n);  // the text may be the field itself
  field[n] = '\0';
}

ServiceClient::ServiceClient() {
  command[0] = login[0] = partnerIdentity[0] = password[0] = '\0';
  deviceId[0] = deviceIdVersion[0] = serviceName[0] = host[0] = '\0';
  shopName[0] = authMode[0] = statusText[0] = '\0';
  CopyField(deviceId, sizeof deviceId, DeviceIdentifier(DeviceIdForm::Client).c_str());
  snprintf(deviceIdVersion, sizeof deviceIdVersion, "%d.%d", kDeviceIdMajor, kDeviceIdMinor);
  CopyField(shopName, sizeof shopName, kDefaultShopName);
  httpStatus = kNoAnswer;
}

ServiceClient::~ServiceClient() {
  // Closes the connection before its session; left to member destruction, which runs in reverse
  // order of declaration, the session would go first.
  Disconnect();
  delete[] replyBuffer;
}

void ServiceClient::Configure(const char* newHost, int newPort, const char* newLogin, const char* newPassword,
                              const char* newDeviceId, const char* newDeviceIdVersion) {
  if (newHost && newHost != host) CopyField(host, sizeof host, newHost);
  if (newLogin != login) CopyField(login, sizeof login, newLogin);
  if (newPassword != password) CopyField(password, sizeof password, newPassword);
  if (newDeviceId && newDeviceId != deviceId) CopyField(deviceId, sizeof deviceId, newDeviceId);
  if (newDeviceIdVersion && newDeviceIdVersion != deviceIdVersion)
    CopyField(deviceIdVersion, sizeof deviceIdVersion, newDeviceIdVersion);
  port = newPort;
  // A caller wanting another mode must call SetAuthMode after Configure, not before.
  CopyField(authMode, sizeof authMode, kDefaultAuthMode);
}

void ServiceClient::SetServer(const char* newHost, int newPort) {
  if (newHost && newHost != host) CopyField(host, sizeof host, newHost);
  port = newPort;
}

void ServiceClient::SetLogin(const char* text) { CopyField(login, sizeof login, text); }
void ServiceClient::SetPassword(const char* text) { CopyField(password, sizeof password, text); }
void ServiceClient::SetShopName(const char* text) { CopyField(shopName, sizeof shopName, text); }
void ServiceClient::SetServiceName(const char* text) { CopyField(serviceName, sizeof serviceName, text); }
void ServiceClient::SetAuthMode(const char* text) { CopyField(authMode, sizeof authMode, text); }

char* ServiceClient::FirstLine() {
  if (replyLength <= 0 || !replyBuffer) return nullptr;
  replyCursor = replyBuffer;
  return NextLine();
}

char* ServiceClient::NextLine() { return NextReplyLine(replyBuffer, replyLength, &replyCursor, &currentLine); }

bool ServiceClient::PrepareReply(size_t length) {
  const size_t needed = length + 1;  // the zero byte that ends the body as text
  // The length plus its zero byte must fit in an int32_t: 2147483646 is accepted, 2147483647
  // refused. The test for 0 catches a size_t that wrapped around.
  if (needed == 0 || length > static_cast<size_t>(INT32_MAX) - 1) {
    replyLength = 0;
    return false;
  }
  if (needed > replyCapacity_) {
    // The old buffer is freed once the new one exists, so a failed allocation leaves replyBuffer
    // and replyCapacity_ in agreement. Old contents are not carried over.
    char* grown = new (std::nothrow) char[needed];
    if (!grown) {
      replyLength = 0;
      return false;
    }
    delete[] replyBuffer;
    replyBuffer = grown;
    replyCapacity_ = needed;
  }
  memset(replyBuffer, 0, needed);
  replyLength = static_cast<int32_t>(length);
  replyCursor = replyBuffer;
  currentLine = nullptr;
  return true;
}

void ServiceClient::ForgetReply() {
  replyLength = 0;
  if (replyBuffer) replyBuffer[0] = '\0';
  replyCursor = replyBuffer;
  currentLine = nullptr;
}

void ServiceClient::ReportFailure(int code, uint32_t details, int line, const char* comment) {
  lastFailure = code;
  // An empty error text leaves the previous one in place; _connect clears it when a new request
  // starts.
  if (connectHandle && !connectHandle->ErrorText().empty()) lastTransportError = connectHandle->ErrorText();
  if (connectHandle) NoteProxy(*connectHandle);
  ReportSocketError(code, details, line, comment);
}

void ServiceClient::NoteProxy(const HttpConnection& request) {
  if (!request.ProxyName().empty()) proxyName = request.ProxyName();
  if (request.ProxyStatus() != 0) proxyStatus = request.ProxyStatus();
}
