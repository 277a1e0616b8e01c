// What the customer is told when a step with the service fails, decided from who answered:
// nobody, the proxy on its own account, or the service itself (a server error, or its
// refusal of the login). One table for every step: check-flags, login and download.
#pragma once

class ServiceClient;

enum class ServiceFailure {
  Ok,            // the step succeeded
  Unreachable,   // no answer at all (no route, refused, timed out, nothing sealed to send)
  ServerError,   // the service answered with a 5xx status
  ProxyRefused,  // the proxy refused the request or could not reach the service
  ProxyLogin,    // the proxy wants a login it was not given, or refused the one it was given
  Refused,       // the service's own refusal: unknown login, wrong password, no such file
};

// The failure of the client's last request, from its status and its proxy's.
ServiceFailure JudgeFailure(const ServiceClient& client);
// The same over the bare values (HttpConnection::ProxyStatus, ServiceClient::httpStatus).
ServiceFailure JudgeFailure(int httpStatus, int proxyStatus);
// The localisation key of the red line for a failure of the login steps.
const char* LoginFailureKey(ServiceFailure failure);
