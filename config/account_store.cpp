#include "config/account_store.h"

#include <chrono>
#include <algorithm>
#include <thread>

#include "config/file_replace.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "config/text_case.h"
#include "platform/named_lock.h"
#include "support/log_channel.h"

namespace {

const char* const kServiceNameKey = "Name";
// A default no settings file holds: tells a missing key from an empty one.
const char* const kAbsent = "\x01";

bool HasKey(IniFile& file, const std::string& section, const char* key) {
  return file.ReadString(section.c_str(), key, std::string(kAbsent)) != kAbsent;
}

std::string AccountSection(const std::string& service, int k) { return service + "." + std::to_string(k); }

void DebugLine(const char* what, const std::string& detail = std::string()) {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  const std::string path = DebugLogPath();
  log.Open(path.c_str());
  log.WriteLine("AccountStore: %s%s; the stored accounts were not changed", what, detail.c_str());
}

// What SaveAll writes of an account, as a read gives it back. Texts compare the way the
// settings writer compares them: a value that changes only in letter case is not rewritten,
// so an account handed over again in other letter case reads back in its stored case.
bool SameStored(const Account& a, const Account& b) {
  return EqualsIgnoreCase(a.login, b.login) && EqualsIgnoreCase(a.password, b.password) &&
         a.passwordLen == b.passwordLen && a.userId == b.userId &&
         FormatStatusDate(a.lastStatusDate) == FormatStatusDate(b.lastStatusDate) &&
         EqualsIgnoreCase(a.shopName, b.shopName) && a.shopId == b.shopId && a.lastStatusFlags == b.lastStatusFlags;
}

// Every account the save wrote is read back from the file as it was written.
bool ReadBackMatches(const AccountStore& saved, AccountStore& check) {
  for (const ServiceEntry& entry : saved.services) {
    std::vector<const Account*> written, read;
    for (const auto& a : saved.accounts)
      if (a->service == entry.sectionName) written.push_back(a.get());
    for (const auto& a : check.accounts)
      if (a->service == entry.sectionName) read.push_back(a.get());
    if (read.size() < written.size()) return false;
    for (size_t i = 0; i < written.size(); ++i)
      if (!SameStored(*written[i], *read[i])) return false;
  }
  return true;
}

// Holds a batch on the file for one group of reads or writes, unless one is already open;
// without it the same calls go to the files one at a time.
class BatchScope {
 public:
  explicit BatchScope(IniFile& file) : file_(file), own_(!file.InBatch() && file.BeginBatch()) {}
  ~BatchScope() { Commit(); }
  bool Commit() {
    bool ok = !own_ || file_.CommitBatch();
    own_ = false;
    return ok;
  }

 private:
  IniFile& file_;
  bool own_;
};

}  // namespace

AccountStore::AccountStore(IniFile& file) : file_(&file) {}

AccountStore::AccountStore() : file_(&ServicesIni()) {}

void AccountStore::LoadServices() {
  BatchScope batch(*file_);
  services.clear();
  for (const std::string& name : file_->SectionNames()) {
    if (name.empty() || name.find('.') != std::string::npos) continue;
    bool hasName = HasKey(*file_, name, kServiceNameKey);
    if (!hasName && !HasKey(*file_, name, keys::kAccounts)) continue;
    ServiceEntry entry;
    entry.sectionName = name;
    if (hasName) entry.description = file_->ReadString(name.c_str(), kServiceNameKey, "");
    services.push_back(entry);
  }
}

void AccountStore::LoadAll() {
  BatchScope batch(*file_);
  accounts.clear();
  for (ServiceEntry& entry : services) {
    // A damaged count is believed only as far as the sections go, so it can neither run
    // away nor hide accounts that are there.
    const int count = file_->ReadInt(entry.sectionName.c_str(), keys::kAccounts, 0);
    int read = 0;
    for (int k = 1; k <= count; ++k) {
      const std::string section = AccountSection(entry.sectionName, k);
      if (!file_->HasSection(section)) break;
      auto account = std::make_unique<Account>();
      if (!account->LoadAccount(*file_, section)) break;
      accounts.push_back(std::move(account));
      read = k;
    }
    entry.accountCounter = read;
    entry.accountsRead = read;
  }
}

bool AccountStore::SaveAll() {
  BatchScope batch(*file_);
  for (ServiceEntry& entry : services) entry.accountCounter = 0;
  for (const auto& account : accounts) {
    if (account->service.empty()) continue;
    ServiceEntry* entry = FindService(account->service);
    if (!entry) continue;
    ++entry->accountCounter;
    account->SaveAccount(*file_, AccountSection(entry->sectionName, entry->accountCounter));
  }
  // Sections that were read stay counted even if the list came back shorter.
  for (const ServiceEntry& entry : services)
    file_->WriteInt(entry.sectionName.c_str(), keys::kAccounts, std::max(entry.accountCounter, entry.accountsRead));
  return batch.Commit();
}

Account* AccountStore::FindByLoginAndShop(const std::string& login, const std::string& shop) {
  for (const auto& account : accounts)
    if (EqualsIgnoreCase(account->login, login) && EqualsIgnoreCase(account->shopName, shop)) return account.get();
  return nullptr;
}

ServiceEntry* AccountStore::FindService(const std::string& name) {
  for (ServiceEntry& entry : services)
    if (!entry.sectionName.empty() && entry.sectionName == name) return &entry;
  return nullptr;
}

ServiceEntry* AccountStore::FindServiceIgnoringCase(const std::string& name) {
  for (ServiceEntry& entry : services)
    if (!entry.sectionName.empty() && EqualsIgnoreCase(entry.sectionName, name)) return &entry;
  return nullptr;
}

Account* AccountStore::Append(const Account& account) {
  accounts.push_back(std::make_unique<Account>(account));
  return accounts.back().get();
}

bool MergeUnderLock(const std::function<void(AccountStore&)>& merge, LockRetry retry) {
  return MergeUnderLock(ServicesIni(), Layout().UserDataFolder, merge, retry);
}

bool MergeUnderLock(IniFile& file, const std::string& lockFallbackFolder,
                    const std::function<void(AccountStore&)>& merge, LockRetry retry) {
  NamedLock lock(AccountStore::kLockName, lockFallbackFolder);
  bool held = lock.TryLock();
  for (int attempt = 1; !held && attempt < retry.attempts; ++attempt) {
    if (retry.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(retry.pauseMs));
    held = lock.TryLock();
  }
  if (!held) {
    DebugLine("the lock \"PellanorGetAccountList\" is held elsewhere");
    return false;
  }
  // A first hand-over comes before anything has made the user's settings folder.
  if (!file.singleFile && !file.userFolder.empty() && !MakePrivateFolders(file.userFolder)) {
    DebugLine("cannot create the settings folder ", file.userFolder);
    return false;
  }
  // One load and one replace of the file, under the settings writer lock.
  if (!file.BeginBatch()) {
    DebugLine("cannot lock or read ", file.UserPath());
    return false;
  }
  AccountStore store(file);
  store.LoadServices();
  store.LoadAll();
  if (merge) merge(store);
  store.SaveAll();
  if (!file.CommitBatch()) {
    DebugLine("cannot write ", file.UserPath());
    return false;
  }
  AccountStore check(file);
  check.LoadServices();
  check.LoadAll();
  if (!ReadBackMatches(store, check)) {
    DebugLine("what was written does not read back from ", file.UserPath());
    return false;
  }
  return true;
}
