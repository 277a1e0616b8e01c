#include "service/service_failure.h"

#include "http/service_client.h"

ServiceFailure JudgeFailure(int httpStatus, int proxyStatus) {
  // The proxy's own answer comes first: its 502 or 504 says nothing about the service.
  // tinyproxy refuses a wrong login with its own 401 instead of a second 407.
  if (proxyStatus == 407 || proxyStatus == 401) return ServiceFailure::ProxyLogin;
  if (proxyStatus != 0) return ServiceFailure::ProxyRefused;
  if (httpStatus == 200) return ServiceFailure::Ok;
  // 501 is also the program's own mark for "no answer" (never a service's status here).
  if (httpStatus <= 0 || httpStatus == ServiceClient::kNoAnswer) return ServiceFailure::Unreachable;
  if (httpStatus >= 500 && httpStatus <= 599) return ServiceFailure::ServerError;
  return ServiceFailure::Refused;
}

ServiceFailure JudgeFailure(const ServiceClient& client) { return JudgeFailure(client.httpStatus, client.proxyStatus); }

const char* LoginFailureKey(ServiceFailure failure) {
  switch (failure) {
    case ServiceFailure::Ok:
      return "";
    case ServiceFailure::Unreachable:
      return "IDS_NOCONNECTION";
    case ServiceFailure::ServerError:
      return "IDS_SERVER_ERROR";
    case ServiceFailure::ProxyRefused:
      return "IDS_PROXY_REFUSED";
    case ServiceFailure::ProxyLogin:
      return "IDS_PROXY_LOGIN_NEEDED";
    case ServiceFailure::Refused:
      return "IDS_ERROR_LG:PWD";
  }
  return "IDS_NOCONNECTION";
}
