#include "config/account_store.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <thread>
#include <utility>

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

// The numbers k, 1 <= k <= count, of the sections "<service>.<k>" among the names (compared
// ignoring case, as the file compares them), ascending.
std::vector<int> AccountNumbers(const std::vector<std::string>& names, const std::string& service, int count) {
  std::set<int> numbers;
  for (const std::string& name : names) {
    if (name.size() <= service.size() + 1 || name[service.size()] != '.') continue;
    if (!EqualsIgnoreCase(name.substr(0, service.size()), service)) continue;
    const std::string digits = name.substr(service.size() + 1);
    // Only the spelling a save writes: decimal digits without a leading zero.
    if (digits[0] == '0' || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long k = std::stoll(digits);
    if (k >= 1 && k <= count) numbers.insert(static_cast<int>(k));
  }
  return std::vector<int>(numbers.begin(), numbers.end());
}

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
  const std::vector<std::string> names = file_->SectionNames();
  for (ServiceEntry& entry : services) {
    // Every section 1..Accounts is an account, a missing one an empty one: it keeps its
    // number, so the accounts after a gap stay counted. Only the sections the file has are
    // read, so a damaged count costs nothing.
    const int count = std::max(0, file_->ReadInt(entry.sectionName.c_str(), keys::kAccounts, 0));
    for (int k : AccountNumbers(names, entry.sectionName, count)) {
      auto account = std::make_unique<Account>();
      if (!account->LoadAccount(*file_, AccountSection(entry.sectionName, k))) continue;
      account->storedNumber = k;
      accounts.push_back(std::move(account));
    }
    entry.accountCounter = count;
    entry.accountsRead = count;
  }
}

bool AccountStore::SaveAll() {
  BatchScope batch(*file_);
  // Accounts read from the file go back into their own sections; the others follow the
  // last number counted, in list order. A missing section stays missing: it reads back as
  // the empty account it stands for.
  std::set<std::pair<std::string, int>> used;
  for (ServiceEntry& entry : services) entry.accountCounter = entry.accountsRead;
  bool complete = true;
  for (const auto& account : accounts) {
    if (account->service.empty()) continue;
    ServiceEntry* entry = FindService(account->service);
    if (!entry) continue;
    int k = account->storedNumber;
    if (k <= 0 || k > entry->accountsRead || !used.insert({entry->sectionName, k}).second) {
      if (entry->accountCounter == std::numeric_limits<int>::max()) {
        complete = false;  // no number left to count it under
        continue;
      }
      k = ++entry->accountCounter;
    }
    account->SaveAccount(*file_, AccountSection(entry->sectionName, k));
  }
  for (const ServiceEntry& entry : services)
    file_->WriteInt(entry.sectionName.c_str(), keys::kAccounts, entry.accountCounter);
  return batch.Commit() && complete;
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
  // A first hand-over comes before anything has made the user's settings folder; a folder
  // that is not the user's own private one (a link, another user's, writable by others)
  // never receives the accounts.
  if (!file.singleFile && !file.userFolder.empty()) {
    UniqueFd folder;
    std::string why;
    if (!file.OpenUserFolder(true, &folder, &why)) {
      DebugLine("the settings folder is refused: ", why);
      return false;
    }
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
