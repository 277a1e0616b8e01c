// The check-flags request: is the login known to the switch, and which servers serve it.
#include <strings.h>

#include <cstdlib>
#include <ctime>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "http/failure_cause.h"
#include "http/reply_lines.h"
#include "http/request_flags.h"
#include "platform/sys.h"
#include "service/account_flags.h"
#include "service/client_scope.h"
#include "service/client_setup.h"
#include "service/reply_log.h"
#include "service/server_directory.h"

namespace {

constexpr int kSwitchAttempts = 4;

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

}  // namespace

int ServerDirectory::SwiCheckFlags(Account* account) {
  if (!account) return 0;
  ClientScope scope(this, CLI_SwiCheckFlags);
  account->flags &= ~kCheckFlagsClearedBits;
  account->drmPort = ServiceClient::kDefaultPort;
  account->drmHost.clear();

  // Host order: the default host, then the login's own numbered host and the next ones
  // modulo 3, where 0 is the default again: host 3 only comes when the index is 3.
  int i = account->SwitchIndex();
  const int order[kSwitchAttempts] = {0, i, (i + 1) % 3, (i + 2) % 3};
  int flags = REQ_SHOP_LOGIN | (encodeCredentials ? REQ_ENCODE : 0);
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
    status = switchClient.GenericGetService("swi/SWI-C-CHECKFLAGS.PHP", true, flags, nullptr, false);
    if (status != 501 && status != 0) account->flags |= ACC_SWITCH_ANSWERED;
    if (status == 200) {
      ParseCheckFlagsReply(*account);
      break;
    }
    k = (k + 1) % kSwitchAttempts;
    if (k == 0) break;
  }

  std::string host, port;
  if (TestServerOverride(keys::kUpdServer, &host, &port)) updateClient.SetServer(host.c_str(), std::atoi(port.c_str()));
  if (!(account->flags & ACC_KNOWN)) {
    // A switch that answered 200 without "OK" does not know the login.
    NoteFailure(switchClient, status == 200 ? ServiceFailure::Refused : JudgeFailure(switchClient));
    LogRejectedReply(switchClient, "SWILOGIN");
  }
  if (status == 0) account->flags |= ACC_NO_STATUS;

  account->lastStatusFlags = 0;
  if ((account->flags & ACC_SWITCH_ANSWERED) && !(account->flags & ACC_KNOWN))
    account->lastStatusFlags = kLastStatusNotRecognised;
  if (account->flags & ACC_NO_STATUS) account->lastStatusFlags |= kLastStatusNoStatus;
  account->lastStatusDate = LocalNow();
  return account->flags;
}

void ServerDirectory::ParseCheckFlagsReply(Account& account) {
  // Without an "OK" line no field of the account is touched and ACC_KNOWN stays clear.
  if (!SkipToOkLine(switchClient)) return;
  account.flags |= ACC_KNOWN;
  while (char* line = switchClient.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    int n = ReplyNumber(kv.value);
    const std::string& key = kv.key;
    if (key == "DRMSERVER") {
      SplitHostPort(kv.value, &account.drmHost, &account.drmPort);
    } else if (key == "USERID") {
      // A zero USERID keeps the earlier id, whereas BETALEVEL below is taken even when it is zero.
      if (n != 0) account.userId = n;
    } else if (key == "REFRESH") {
      if (n != 0) account.flags |= ACC_REFRESH;
    } else if (key == "COMEBACK") {
      if (n != 0) account.flags |= ACC_COMEBACK;
    } else if (key == "REQLOGIN") {
      if (n != 0) account.flags |= ACC_REQLOGIN;
    } else if (key == "CATALOG") {
      if (n != 0) account.flags |= ACC_CATALOG;
    } else if (key == "DEBUGLEVEL") {
      ClientIni().WriteString(keys::kManagerSection, keys::kDebug, kv.value);
    } else if (key == "BETALEVEL") {
      account.betaLevel = n;
      SetBetaLevel(n);
    } else if (key == "UPDATESERVER") {
      std::string host;
      int port = 0;
      SplitHostPort(kv.value, &host, &port);
      ApplyUpdateServer(host, port);
      account.updateHost = host;
      account.updatePort = port;
    }
    // "CHECKUPDATE", "SENDLOGS" and unknown keys: accepted, no effect.
  }
}
