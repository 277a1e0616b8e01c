// The stored accounts of services.ini: the services named there and their accounts,
// numbered per service ("<section>.<k>", k = 1..Accounts). A save keeps the numbers of the
// accounts it read and counts new ones on after them; sections beyond the count stay but
// are not counted.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/service_entry.h"

class IniFile;

class AccountStore {
 public:
  static constexpr const char* kLockName = "PellanorGetAccountList";

  explicit AccountStore(IniFile& file);
  AccountStore();  // on the process-wide services.ini

  IniFile& File() { return *file_; }

  // The services of the file: every section without "." that has an "Accounts" or a "Name"
  // key, in file order (the user copy first, then sections only the base copy has).
  void LoadServices();
  // Empties the accounts, then reads every service's accounts in list order: sections 1 to
  // "Accounts", a missing one standing for an empty account that keeps its number (so the
  // accounts after a gap stay counted). Each account read remembers its number; the count
  // goes to the entry's accountCounter and accountsRead.
  void LoadAll();
  // Writes every account whose service has an entry: an account read by LoadAll back into
  // its own section, any other under the numbers after the count, in list order; then each
  // service's "Accounts" count, never below the count the last load read. A missing section
  // is not written. Accounts without a service, or with an unknown one, are not written.
  // One replace of the file; false when it failed or an account had no number left.
  bool SaveAll();

  // First account whose login and shop name equal the texts ignoring case; null if none.
  Account* FindByLoginAndShop(const std::string& login, const std::string& shop);
  // First entry with a non-empty section name equal to the name, with case; null if none.
  ServiceEntry* FindService(const std::string& name);
  // The same ignoring case, as the file compares section names: the entry whose sections
  // an account of that name would write.
  ServiceEntry* FindServiceIgnoringCase(const std::string& name);
  // Appends a copy of the account and returns it; the pointer stays valid while the store
  // lives (accounts are never moved).
  Account* Append(const Account& account);

  std::vector<ServiceEntry> services;
  std::vector<std::unique_ptr<Account>> accounts;

 private:
  IniFile* file_;
};

// How a writer that does not get the named lock at once tries again.
struct LockRetry {
  int attempts = 5;
  int pauseMs = 100;
};

// Runs merge on the stored accounts while holding the named lock "PellanorGetAccountList":
// takes the lock without waiting (retrying as LockRetry says), creates the user's settings
// folder (0700) when it is missing, loads the services and the accounts once, runs merge,
// saves all with one replace, releases the lock, and reads the file back. True only when
// every saved account reads back as it was written. Otherwise (no lock, no folder, file
// unreadable or too large, write failed) the debug log says why and the result is false.
bool MergeUnderLock(const std::function<void(AccountStore&)>& merge, LockRetry retry = LockRetry());
// The same on a given file, with the lock file's fallback folder given (tests).
bool MergeUnderLock(IniFile& file, const std::string& lockFallbackFolder,
                    const std::function<void(AccountStore&)>& merge, LockRetry retry = LockRetry());
