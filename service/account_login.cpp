// The two steps of an account's login: the switch's check-flags request (is the login
// known, and which servers serve it) and the login at the account's DRM server.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "http/request_flags.h"
#include "platform/sys.h"
#include "service/account_flags.h"
#include "service/client_scope.h"
#include "service/client_setup.h"
#include "service/handover_merge.h"
#include "service/reply_log.h"
#include "service/server_directory.h"
#include "support/error_context.h"

namespace {

constexpr int kSwitchAttempts = 4;
constexpr int kLoginFlags = REQ_SHOP_LOGIN | REQ_PASSWORD | REQ_DEVICE | REQ_AUTO;

AccountDate LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  sys::LocalTime(&ts.tv_sec, &local);
  AccountDate d;
  d.year = static_cast<uint16_t>(local.tm_year + 1900);
  d.month = static_cast<uint16_t>(local.tm_mon + 1);
  d.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  d.day = static_cast<uint16_t>(local.tm_mday);
  d.hour = static_cast<uint16_t>(local.tm_hour);
  d.minute = static_cast<uint16_t>(local.tm_min);
  d.second = static_cast<uint16_t>(local.tm_sec);
  d.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  return d;
}

// A step asked without an account: nothing was sent.
StepResult NoAccount(const char* step) {
  StepResult result;
  result.outcome = ServiceFailure::Unreachable;
  result.failedStep = step;
  result.cause = "no account";
  return result;
}

}  // namespace

StepResult ServerDirectory::SwiCheckFlags(Account* account) {
  if (!account) return NoAccount("SwiCheckFlags");
  ClientScope scope(this, CLI_SwiCheckFlags);
  account->flags &= ~kCheckFlagsClearedBits;
  account->drmPort = ServiceClient::kDefaultPort;
  account->drmHost.clear();

  // Host order: the default host, then the login's own numbered host and the next ones
  // modulo 3, where 0 is the default again: host 3 only comes when the index is 3.
  int i = account->SwitchIndex();
  const int order[kSwitchAttempts] = {0, i, (i + 1) % 3, (i + 2) % 3};
  const RequestOptions options = RequestOptions().Flags(REQ_SHOP_LOGIN | (encodeCredentials ? REQ_ENCODE : 0));
  int status = 0;
  for (int k = 0;;) {
    ConfigureSwitch(switchClient, *account, order[k], Settings());
    std::string host, port;
    if (TestServerOverride(keys::kSwiServer, &host, &port)) {
      switchClient.SetServer(host.c_str(), std::atoi(port.c_str()));
      k = kSwitchAttempts - 1;  // the override is asked once
    }
    switchClient.SetAuthMode("pln");
    if (account->flags & ACC_CALLER_BUILT) switchClient.SetAuthMode(account->mode.c_str());
    status = switchClient.GenericGetService("swi/SWI-C-CHECKFLAGS.PHP", options);
    if (status != 501 && status != 0) account->flags |= ACC_SWITCH_ANSWERED;
    if (status == 200) {
      StoreCheckFlagsReply(ParseCheckFlagsReply(switchClient, *account));
      break;
    }
    k = (k + 1) % kSwitchAttempts;
    if (k == 0) break;
  }

  std::string host, port;
  if (TestServerOverride(keys::kUpdServer, &host, &port)) updateClient.SetServer(host.c_str(), std::atoi(port.c_str()));
  StepResult result;
  result.httpStatus = status;
  if (!(account->flags & ACC_KNOWN)) {
    // A switch that answered 200 without "OK" does not know the login.
    result = StepFailure("SwiCheckFlags", switchClient,
                         status == 200 ? ServiceFailure::Refused : JudgeFailure(switchClient));
    LogRejectedReply(switchClient, "SWILOGIN");
  }
  if (status == 0) account->flags |= ACC_NO_STATUS;

  account->lastStatusFlags = 0;
  if ((account->flags & ACC_SWITCH_ANSWERED) && !(account->flags & ACC_KNOWN))
    account->lastStatusFlags = kLastStatusNotRecognised;
  if (account->flags & ACC_NO_STATUS) account->lastStatusFlags |= kLastStatusNoStatus;
  account->lastStatusDate = LocalNow();
  result.accountFlags = account->flags;
  return result;
}

void ServerDirectory::StoreCheckFlagsReply(const CheckFlagsReply& reply) {
  if (reply.debugLevel) ClientIni().WriteString(keys::kManagerSection, keys::kDebug, *reply.debugLevel);
  if (reply.betaLevel) SetBetaLevel(*reply.betaLevel);
  if (reply.updateServer) ApplyUpdateServer(reply.updateServer->host, reply.updateServer->port);
}

StepResult ServerDirectory::DrmReqLogin(Account* account, int autoValue) {
  ClientScope scope(this, CLI_DrmReqLogin);
  if (!account) {
    ReportClientError(CLIERR_NULLACCOUNT, 0, __LINE__, nullptr);
    return NoAccount("DrmReqLogin");
  }
  ServiceClient login;
  ConfigureFromAccount(login, *account);
  login.SetAutoValue(autoValue);
  if (!login._connect()) {
    StepResult unreachable = StepFailure("DrmReqLogin", login, ServiceFailure::Unreachable);
    unreachable.httpStatus = 0;
    return unreachable;
  }
  login.SetAuthMode("pln");
  login.SetAuthMode(account->mode.c_str());
  const int flags = kLoginFlags | (encodeCredentials ? REQ_ENCODE : 0);
  const int status = login.GenericGetService("drm/DRM-C-REQLOGIN.PHP", RequestOptions().Flags(flags));
  if (status != 200) {
    StepResult refused = StepFailure("DrmReqLogin", login, JudgeFailure(login));
    refused.httpStatus = status;
    LogRejectedReply(login, "REQLOGIN");
    login.Disconnect();
    return refused;
  }
  account->flags |= ACC_LOGIN_ANSWERED;
  directoryFlags |= kDirectoryLoginAnswered;

  std::vector<std::string> handovers;
  StepResult result;
  result.httpStatus = status;
  result.handedOver =
      ParseLoginReply(login, *account, [&](const std::string& value) { handovers.push_back(value); });
  // Merged in memory and saved once, whatever the number of accounts the reply hands over.
  if (!handovers.empty()) HandoverMerge(Settings(), defaultEntry).Run(*account, handovers);
  account->flags |= ACC_LOGIN_READ;
  directoryFlags |= kDirectoryLoginRead;
  login.Disconnect();
  return result;
}
