// The login at the DRM server, and the merge and acknowledgement of the accounts the
// service hands over in its reply.
#include <string>
#include <vector>

#include "config/account.h"
#include "config/account_store.h"
#include "config/settings_keys.h"
#include "http/failure_cause.h"
#include "http/reply_lines.h"
#include "http/request_flags.h"
#include "service/account_flags.h"
#include "service/account_handover.h"
#include "service/client_scope.h"
#include "service/client_setup.h"
#include "service/reply_log.h"
#include "service/server_directory.h"
#include "support/error_context.h"
#include "support/log_channel.h"

namespace {

constexpr int kLoginFlags = REQ_SHOP_LOGIN | REQ_PASSWORD | REQ_DEVICE | REQ_AUTO;

void DebugNote(const char* text) {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  log.Open(DebugLogPath().c_str());
  log.WriteLine("%s", text);
}

void TakeHandedOverFields(Account& target, const HandedOverAccount& h) {
  target.shopId = h.shopId;
  target.shopName = h.shopName;
  target.login = h.login;
  target.SetStoredPassword(h.password, 1);
}

}  // namespace

int ServerDirectory::DrmReqLogin(Account* account, int autoValue) {
  ClientScope scope(this, CLI_DrmReqLogin);
  loginStatus = 0;
  if (!account) {
    ReportClientError(CLIERR_NULLACCOUNT, 0, __LINE__, nullptr);
    return 0;
  }
  ServiceClient login;
  ConfigureFromAccount(login, *account);
  login.SetAutoValue(autoValue);
  if (!login._connect()) {
    NoteFailure(login, ServiceFailure::Unreachable);
    return 0;
  }
  login.SetAuthMode("pln");
  login.SetAuthMode(account->mode.c_str());
  int flags = kLoginFlags | (encodeCredentials ? REQ_ENCODE : 0);
  int status = login.GenericGetService("drm/DRM-C-REQLOGIN.PHP", true, flags, nullptr, false);
  loginStatus = status;
  if (status != 200) {
    NoteFailure(login, JudgeFailure(login));
    LogRejectedReply(login, "REQLOGIN");
    login.Disconnect();
    return 0;
  }
  account->flags |= ACC_LOGIN_ANSWERED;
  directoryFlags |= kDirectoryLoginAnswered;

  std::vector<std::string> handovers;
  bool handedOver = ParseLoginReply(login, *account, [&](const std::string& value) { handovers.push_back(value); });
  // Merged in memory and saved once, whatever the number of accounts the reply hands over.
  if (!handovers.empty()) MergeHandedOverAccounts(*account, handovers);
  account->flags |= ACC_LOGIN_READ;
  directoryFlags |= kDirectoryLoginRead;
  login.Disconnect();
  return handedOver ? -1 : 1;
}

bool ServerDirectory::ParseLoginReply(ServiceClient& reply, Account& account,
                                      const std::function<void(const std::string&)>& onHandover) {
  bool handedOver = false;
  if (!SkipToOkLine(reply)) return false;
  while (char* line = reply.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    if (kv.key == "USERID") {
      account.userId = ReplyNumber(kv.value);
    } else if (kv.key == "BSHOP") {
      account.shopName = kv.value;
    } else if (kv.key == "BSHOPID") {
      account.shopId = kv.value.empty() ? 0 : ReplyNumber(kv.value);
    } else if (kv.key == "ADDACCOUNT") {
      onHandover(kv.value);
      handedOver = true;
    }
  }
  return handedOver;
}

void ServerDirectory::MergeHandedOverAccounts(const Account& loggedIn, const std::vector<std::string>& values) {
  if (Settings().loginKey.size() != 16 || Settings().loginIV.size() != 16)
    DebugNote("ADDACCOUNT: no login-exchange key and IV in launcher.ini [Service]; fields kept as received");
  std::vector<HandedOverAccount> handed;
  for (const std::string& value : values) {
    HandedOverAccount fields = ParseAddAccount(value, Settings().loginKey, Settings().loginIV);
    if (!StorableHandover(fields)) {
      // Not acknowledged either: the service offers the account again with the next login.
      DebugNote("ADDACCOUNT: a field holds a line break or is longer than a stored value; account neither "
                "stored nor acknowledged");
      continue;
    }
    handed.push_back(fields);
  }
  if (handed.empty()) return;

  // The wizard's own account names no service; a handed-over account is filed under the
  // default service, so that it can be stored at all.
  std::string service = loggedIn.service.empty() ? defaultEntry.sectionName : loggedIn.service;
  if (service.empty()) service = "ZRN1";

  std::vector<Account> merged(handed.size());
  bool stored = MergeUnderLock([&](AccountStore& store) {
    // The file compares section names ignoring case: a service spelt otherwise than the
    // stored one is that service, or its accounts would be written over the stored ones.
    if (ServiceEntry* known = store.FindServiceIgnoringCase(service)) {
      service = known->sectionName;
    } else {
      ServiceEntry entry;
      entry.sectionName = service;
      entry.description = defaultEntry.description;
      store.services.push_back(entry);
    }
    for (size_t i = 0; i < handed.size(); ++i) {
      const HandedOverAccount& fields = handed[i];
      Account* found = store.FindByLoginAndShop(fields.login, fields.shopName);
      if (found) {
        TakeHandedOverFields(*found, fields);
        found->drmPort = loggedIn.drmPort;
        found->drmHost = loggedIn.drmHost;
        found->betaLevel = loggedIn.betaLevel;
      } else {
        Account fresh;
        fresh.CopyFrom(loggedIn);
        fresh.clearPassword.clear();  // the customer's typed password does not belong to it
        fresh.service = service;
        TakeHandedOverFields(fresh, fields);
        found = store.Append(fresh);
      }
      merged[i].CopyFrom(*found);
    }
  });
  if (!stored) {
    // An acknowledged account is never offered again: only what is stored is acknowledged.
    DebugNote(("ADDACCOUNT: " + std::to_string(handed.size()) +
               " handed-over account(s) not stored, so not acknowledged; the service offers them again")
                  .c_str());
    return;
  }
  for (const Account& account : merged) {
    ServiceClient ack;
    ConfigureFromAccount(ack, account);
    ack.GenericGetService("drm/DRM-C-ACKACCOUNT.PHP", true, REQ_BSHOPID, nullptr, false);
  }
}
