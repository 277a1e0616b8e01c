#include "config/account_store.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string Trimmed(const std::string& s, size_t begin, size_t end) {
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Section names of one settings file in file order, read the way the INI reader reads
// them: lines end at LF, a trimmed line "[...]" up to its last "]" names a section.
void AddSectionNames(const std::string& path, std::vector<std::string>* names) {
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = Trimmed(text, pos, end);
    pos = lf == std::string::npos ? text.size() : lf + 1;
    if (line.size() < 2 || line[0] != '[') continue;
    size_t close = line.rfind(']');
    if (close == std::string::npos || close == 0) continue;
    std::string name = Trimmed(line, 1, close);
    bool known = false;
    for (const std::string& n : *names) known = known || EqualsIgnoreCase(n, name);
    if (!known) names->push_back(name);
  }
}

bool HasKey(IniFile& file, const std::string& section, const char* key) {
  return file.ReadString(section.c_str(), key, std::string(kAbsent)) != kAbsent;
}

std::string AccountSection(const std::string& service, int k) { return service + "." + std::to_string(k); }

void LogNoLock() {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  const std::string path = DebugLogPath();
  log.Open(path.c_str());
  log.WriteLine("AccountStore: the lock \"%s\" is held elsewhere; the stored accounts were not changed",
                AccountStore::kLockName);
}

}  // namespace

AccountStore::AccountStore(IniFile& file) : file_(&file) {}

AccountStore::AccountStore() : file_(&ServicesIni()) {}

void AccountStore::LoadServices() {
  services.clear();
  std::vector<std::string> names;
  if (!file_->singleFile) AddSectionNames(file_->UserPath(), &names);
  AddSectionNames(file_->BasePath(), &names);
  for (const std::string& name : names) {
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
  accounts.clear();
  for (ServiceEntry& entry : services) {
    int count = file_->ReadInt(entry.sectionName.c_str(), keys::kAccounts, 0);
    if (count > kMaxAccountsPerService) count = kMaxAccountsPerService;
    entry.accountCounter = count;
    for (int k = 1; k <= count; ++k) {
      auto account = std::make_unique<Account>();
      if (account->LoadAccount(*file_, AccountSection(entry.sectionName, k))) accounts.push_back(std::move(account));
    }
  }
}

void AccountStore::SaveAll() {
  for (ServiceEntry& entry : services) entry.accountCounter = 0;
  for (const auto& account : accounts) {
    if (account->service.empty()) continue;
    ServiceEntry* entry = FindService(account->service);
    if (!entry) continue;
    ++entry->accountCounter;
    account->SaveAccount(*file_, AccountSection(entry->sectionName, entry->accountCounter));
  }
  for (const ServiceEntry& entry : services)
    file_->WriteInt(entry.sectionName.c_str(), keys::kAccounts, entry.accountCounter);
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
    LogNoLock();
    return false;
  }
  AccountStore store(file);
  store.LoadServices();
  store.LoadAll();
  if (merge) merge(store);
  store.SaveAll();
  return true;
}
