// The accounts the stand-in knows, from its own small account file or the built-in demo
// account. File format (one account a line, "#" starts a comment line):
//   login;password;shopId;userId[;handover[;shopName]]
// password is the typed password, or "md5:" and its 32-digit MD5 text (the stored form);
// handover lists accounts to hand over at login, separated by "|", each
// "shopId,shopName,login,passwordForm"; shopName defaults to "Trevan".
#pragma once

#include <string>
#include <vector>

#include "credential_text.h"

struct HandoverAccount {
  long long shopId = 0;
  std::string shopName;
  std::string login;
  std::string passwordForm;  // handed over as it is: the service sends stored forms
};

struct StandinAccount {
  std::string login;
  std::string clearPassword;  // empty when only the stored form is known
  std::string passwordForm;   // MD5 text of the password, lower case
  long long shopId = 0;
  long long userId = 0;
  std::string shopName;
  std::vector<HandoverAccount> handover;
};

class AccountBook {
 public:
  static AccountBook Demo();
  // Reads an account file; false with a message naming the line on any malformed line.
  bool Load(const std::string& path, std::string* error);

  // The account the credentials name: login without regard to case, and the shop id or shop
  // name when the credentials carry one. Null when none matches.
  const StandinAccount* Find(const CredentialText& c) const;
  // The password of the credentials is the account's: the MD5 text (case ignored) in the
  // shop forms, the typed password in the XELLOGIN form.
  static bool PasswordMatches(const StandinAccount& a, const CredentialText& c);

  const std::vector<StandinAccount>& Accounts() const { return accounts_; }

 private:
  bool ParseLine(const std::string& line, StandinAccount* a, std::string* why) const;
  std::vector<StandinAccount> accounts_;
};
