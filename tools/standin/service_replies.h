// The bodies the stand-in answers with, endpoint by endpoint: CR LF lines, an "OK" line
// for success, then key-value lines. Every server the replies name is this stand-in.
#pragma once

#include <map>
#include <string>

#include "account_book.h"
#include "credential_text.h"
#include "login_cipher.h"

struct ServiceReply {
  int status = 200;
  std::string body;
};

class ServiceReplies {
 public:
  ServiceReplies(const AccountBook& accounts, const LoginCipher& cipher, int port)
      : accounts_(accounts), cipher_(cipher), hostPort_("127.0.0.1:" + std::to_string(port)) {}

  // Known login: "OK", DRMSERVER, USERID, UPDATESERVER; unknown: 200 and "ERROR;unknown".
  ServiceReply CheckFlags(const CredentialText& c) const;
  ServiceReply Identity() const;
  // Right password: "OK", USERID, BSHOP, BSHOPID and one ADDACCOUNT line per handed-over
  // account; wrong password or unknown login: 403.
  ServiceReply Login(const CredentialText& c) const;
  ServiceReply Acknowledge() const;
  // fields: the unsealed access form values by name; missing lists what could not be had.
  ServiceReply Access(const std::map<std::string, std::string>& fields, const std::string& missing) const;

  // "shopId/hex(shopName)/hex(AES(login))/hex(AES(passwordForm))"
  std::string AddAccountValue(const HandoverAccount& h) const;

 private:
  const AccountBook& accounts_;
  const LoginCipher& cipher_;
  std::string hostPort_;
};
