#include "service/step_result.h"

#include "http/failure_cause.h"
#include "http/service_client.h"

StepResult StepFailure(const std::string& step, const ServiceClient& client, ServiceFailure outcome) {
  StepResult result;
  result.outcome = outcome;
  result.httpStatus = client.httpStatus;
  result.failedStep = step;
  result.cause = FailureCause(client);
  result.proxy = client.proxyName;
  return result;
}
