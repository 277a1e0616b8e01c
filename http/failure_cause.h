// Why a service client's last request failed, in one line for the system log: the server,
// the reply's status, the failed step and the HTTP library's own text. It never holds a
// credential: no request path (the sealed pieces), no login, no password form.
#pragma once

#include <string>

class ServiceClient;

// "server HOST:PORT, status 501, last failed step SendRequest, transport: Connection
// refused"; the step and the transport text only when there are some.
std::string FailureCause(const ServiceClient& client);
