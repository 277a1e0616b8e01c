// What one step with the service ended with: the check of a login, the login, the service
// identity, an access request, a file download. Shaped like the signature check's verdict:
// ok() or who failed it, and the words the system log gets.
#pragma once

#include <string>

#include "service/service_failure.h"

class ServiceClient;

struct StepResult {
  // Who failed the step (Ok: nobody on the way to the service, the step may still have
  // failed on this machine, e.g. a received file that could not be put in place).
  ServiceFailure outcome = ServiceFailure::Ok;
  // Status of the step's last request; 0 when none came.
  int httpStatus = 0;
  // The step that failed ("SwiCheckFlags", "DrmReqLogin", ...); empty when it succeeded.
  std::string failedStep;
  // Why it failed (server, status, step, transport text), for the system log; never a
  // credential.
  std::string cause;
  // The proxy the failed request went through ("host:port", empty: none), for the message
  // the customer sees.
  std::string proxy;
  // SwiCheckFlags: the account's flags word after the check.
  int accountFlags = 0;
  // DrmReqLogin: the reply handed over at least one account.
  bool handedOver = false;

  bool ok() const { return failedStep.empty(); }
};

// A failed step, judged from the client whose request failed it.
StepResult StepFailure(const std::string& step, const ServiceClient& client, ServiceFailure outcome);
