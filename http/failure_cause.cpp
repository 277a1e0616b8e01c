#include "http/failure_cause.h"

#include "http/service_client.h"
#include "support/error_context.h"

std::string FailureCause(const ServiceClient& client) {
  std::string cause = "server " + std::string(client.host) + ":" + std::to_string(client.port) + ", status " +
                      std::to_string(client.httpStatus);
  if (client.httpStatus != ServiceClient::kNoAnswer && client.statusText[0]) cause += std::string(" ") + client.statusText;
  const char* step = SocketErrorName(client.lastFailure);
  // The client keeps its last failed step across requests: an earlier host's failure may
  // show here beside a later host's status, which is what support wants to see anyway.
  if (client.lastFailure != 0 && *step) cause += std::string(", last failed step ") + step;
  if (!client.proxyName.empty()) {
    cause += ", proxy " + client.proxyName;
    if (client.proxyStatus != 0) cause += " answered " + std::to_string(client.proxyStatus) + " itself";
  }
  if (!client.lastTransportError.empty()) cause += ", transport: " + client.lastTransportError;
  return cause;
}
