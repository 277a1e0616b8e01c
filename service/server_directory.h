// The servers of one attempt: the switch (account checks, identity), the default service
// and the update service, each with its entry and its long-lived client.
#pragma once

#include <cstdint>
#include <string>

#include "config/service_entry.h"
#include "config/service_settings.h"
#include "http/service_client.h"
#include "service/reply_parsers.h"
#include "service/step_result.h"

class Account;
class ReceiveSink;

class ServerDirectory {
 public:
  // Starts the network layer first; whether it came up is NetworkStart()'s to say (the
  // caller ends the program when it did not: nothing of the directory works without it).
  ServerDirectory();
  virtual ~ServerDirectory();
  ServerDirectory(const ServerDirectory&) = delete;
  ServerDirectory& operator=(const ServerDirectory&) = delete;

  // 0 when the network layer came up, else the code of its start-up failure (ErrorText).
  int NetworkStart() const { return network_.code; }

  // Fills in the three servers; fails with the identity request.
  StepResult Start();
  void SetBetaLevel(int level);
  // Closes the handles of the update, switch and default-service clients; always 1.
  int Disconnect();

  // Asks the switch hosts whether the account is known: ok() when one said so. The
  // account's flags word after the check is in accountFlags (0 without an account).
  StepResult SwiCheckFlags(Account* account);
  // Logs the account in at its DRM server; handedOver when the reply handed over accounts.
  // httpStatus is 0 when the DRM server could not be reached or sent no status, so the
  // wizard can tell "no connection" from a refused password.
  StepResult DrmReqLogin(Account* account, int autoValue);
  // Fails with httpStatus 0 when the first request got no status, otherwise when neither
  // request answered 200 (a second request without status counts as done).
  StepResult SwiReqIdentity();
  // ok() when the service opened the access. httpStatus is the access's answer: 200
  // opened, 404 refused by the reply (or no reply), else the request's status.
  StepResult RequestAccess(int shopId, int productId, const char* email, const char* lastName,
                           const char* firstName, const char* logCode);
  // ok() when the file was received into folder (ending with "/"; none: the application
  // folder). A sink, when given, gets the file's bytes as they are received.
  StepResult GetUpdate(const char* fileName, ReceiveSink* sink = nullptr, const char* folder = nullptr);

  const ServiceSettings& Settings() const { return settings_.Settings(); }

  // What a check-flags reply said beyond the account: the debug level into client.ini, the
  // beta level and the update server to every client.
  void StoreCheckFlagsReply(const CheckFlagsReply& reply);
  // The update server a reply named, for the update client.
  void ApplyUpdateServer(const std::string& host, int port);

 private:
  // Declared first: the network layer is up before the clients exist and down after them.
  struct NetworkLayer {
    NetworkLayer();
    ~NetworkLayer();
    int code = 0;
  } network_;
  // launcher.ini read once for the directory and every request it makes.
  ServiceSettingsScope settings_;

  int IdentityRequest(const char* name);

 public:
  int32_t directoryFlags = 0;
  std::string directoryDeviceId;
  std::string clientVersion;
  ServiceEntry switchEntry;
  ServiceClient switchClient;
  ServiceEntry defaultEntry;
  ServiceClient defaultClient;
  ServiceEntry updateEntry;
  ServiceClient updateClient;
  int32_t encodeCredentials = 0;
};
