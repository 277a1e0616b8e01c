// The accounts one login reply hands over ("ADDACCOUNT" values): merged into the stored
// accounts with one save, and acknowledged to the service once they are stored and read back.
#pragma once

#include <string>
#include <vector>

#include "service/account_handover.h"

class Account;
struct ServiceEntry;
struct ServiceSettings;

class HandoverMerge {
 public:
  // defaultService files the handed-over accounts of a login that names no service.
  HandoverMerge(const ServiceSettings& settings, const ServiceEntry& defaultService)
      : settings_(settings), defaultService_(defaultService) {}

  void Run(const Account& loggedIn, const std::vector<std::string>& values) const;

 private:
  // The values deciphered, without those that could not be stored as they are.
  std::vector<HandedOverAccount> Storable(const std::vector<std::string>& values) const;
  // The service the accounts are filed under, before the store names its own spelling.
  std::string ServiceOf(const Account& loggedIn) const;
  // The accounts as stored, one per handed-over account; empty when the store failed.
  std::vector<Account> Store(const Account& loggedIn, const std::vector<HandedOverAccount>& handed) const;
  static void Acknowledge(const std::vector<Account>& stored);

  const ServiceSettings& settings_;
  const ServiceEntry& defaultService_;
};
