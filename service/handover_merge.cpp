#include "service/handover_merge.h"

#include "config/account.h"
#include "config/account_store.h"
#include "config/service_entry.h"
#include "config/service_settings.h"
#include "config/settings_keys.h"
#include "http/request_flags.h"
#include "http/service_client.h"
#include "service/client_setup.h"
#include "support/error_context.h"
#include "support/log_channel.h"

namespace {

void DebugNote(const std::string& text) {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  log.Open(DebugLogPath().c_str());
  log.WriteLine("%s", text.c_str());
}

void TakeHandedOverFields(Account& target, const HandedOverAccount& h) {
  target.shopId = h.shopId;
  target.shopName = h.shopName;
  target.login = h.login;
  target.SetStoredPassword(h.password, 1);
}

}  // namespace

void HandoverMerge::Run(const Account& loggedIn, const std::vector<std::string>& values) const {
  if (settings_.loginKey.size() != 16 || settings_.loginIV.size() != 16)
    DebugNote("ADDACCOUNT: no login-exchange key and IV in launcher.ini [Service]; fields kept as received");
  const std::vector<HandedOverAccount> handed = Storable(values);
  if (handed.empty()) return;
  const std::vector<Account> stored = Store(loggedIn, handed);
  if (stored.empty()) {
    // An acknowledged account is never offered again: only what is stored is acknowledged.
    DebugNote("ADDACCOUNT: " + std::to_string(handed.size()) +
              " handed-over account(s) not stored, so not acknowledged; the service offers them again");
    return;
  }
  Acknowledge(stored);
}

std::vector<HandedOverAccount> HandoverMerge::Storable(const std::vector<std::string>& values) const {
  std::vector<HandedOverAccount> handed;
  for (const std::string& value : values) {
    HandedOverAccount fields = ParseAddAccount(value, settings_.loginKey, settings_.loginIV);
    if (!StorableHandover(fields)) {
      // Not acknowledged either: the service offers the account again with the next login.
      DebugNote("ADDACCOUNT: a field holds a line break or is longer than a stored value; account neither "
                "stored nor acknowledged");
      continue;
    }
    handed.push_back(fields);
  }
  return handed;
}

std::string HandoverMerge::ServiceOf(const Account& loggedIn) const {
  // The wizard's own account names no service; a handed-over account is filed under the
  // default service, so that it can be stored at all.
  std::string service = loggedIn.service.empty() ? defaultService_.sectionName : loggedIn.service;
  return service.empty() ? "ZRN1" : service;
}

std::vector<Account> HandoverMerge::Store(const Account& loggedIn, const std::vector<HandedOverAccount>& handed) const {
  std::string service = ServiceOf(loggedIn);
  std::vector<Account> merged(handed.size());
  bool stored = MergeUnderLock([&](AccountStore& store) {
    // The file compares section names ignoring case: a service spelt otherwise than the
    // stored one is that service, or its accounts would be written over the stored ones.
    if (ServiceEntry* known = store.FindServiceIgnoringCase(service)) {
      service = known->sectionName;
    } else {
      ServiceEntry entry;
      entry.sectionName = service;
      entry.description = defaultService_.description;
      store.services.push_back(entry);
    }
    for (size_t i = 0; i < handed.size(); ++i) {
      Account* found = store.FindByLoginAndShop(handed[i].login, handed[i].shopName);
      if (found) {
        TakeHandedOverFields(*found, handed[i]);
        found->drmPort = loggedIn.drmPort;
        found->drmHost = loggedIn.drmHost;
        found->betaLevel = loggedIn.betaLevel;
      } else {
        Account fresh;
        fresh.CopyFrom(loggedIn);
        fresh.clearPassword.clear();  // the customer's typed password does not belong to it
        fresh.service = service;
        TakeHandedOverFields(fresh, handed[i]);
        found = store.Append(fresh);
      }
      merged[i].CopyFrom(*found);
    }
  });
  if (!stored) merged.clear();
  return merged;
}

void HandoverMerge::Acknowledge(const std::vector<Account>& stored) {
  for (const Account& account : stored) {
    ServiceClient ack;
    ConfigureFromAccount(ack, account);
    ack.GenericGetService("drm/DRM-C-ACKACCOUNT.PHP", RequestOptions().Flags(REQ_BSHOPID));
  }
}
