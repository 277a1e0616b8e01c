// The servers of one attempt: the switch (account checks, identity), the default service
// and the update service, each with its entry and its long-lived client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/service_entry.h"
#include "config/service_settings.h"
#include "http/service_client.h"
#include "service/service_failure.h"

class Account;
class ReceiveSink;

class ServerDirectory {
 public:
  // Starts the network layer first: a failure shows the start-up error box and ends the
  // process with exit code 1.
  ServerDirectory();
  virtual ~ServerDirectory();
  ServerDirectory(const ServerDirectory&) = delete;
  ServerDirectory& operator=(const ServerDirectory&) = delete;

  // Fills in the three servers: 0, or the negative result of the identity request.
  int Start();
  void SetBetaLevel(int level);
  // Closes the handles of the update, switch and default-service clients; always 1.
  int Disconnect();

  // Asks the switch hosts whether the account is known; the account's flags word after the
  // check, or 0 without an account.
  int SwiCheckFlags(Account* account);
  // Logs the account in at its DRM server: 0 failed, 1 read, -1 read with handed-over accounts.
  int DrmReqLogin(Account* account, int autoValue);
  // 0 done, -1 the first request got no status, -2 neither request answered 200.
  int SwiReqIdentity();
  // 200 when the service opened the access, else 404 or the request's status.
  int RequestAccess(int shopId, int productId, const char* email, const char* lastName, const char* firstName,
                    const char* logCode);
  // 1 when the file was received into folder (ending with "/"; none: the application
  // folder), else 0. A sink, when given, gets the file's bytes as they are received.
  int GetUpdate(const char* fileName, ReceiveSink* sink = nullptr, const char* folder = nullptr);

  const ServiceSettings& Settings() const { return settings_.Settings(); }

  // The reply parsers, on the reply held by the client they read from (public for the
  // tests and fuzzers that feed them hostile replies).
  void ParseCheckFlagsReply(Account& account);  // switchClient's reply
  void ParseIdentityReply();                     // switchClient's reply
  // A login reply's keys applied to the account; each "ADDACCOUNT" value goes to onHandover.
  // True when at least one was handed over.
  static bool ParseLoginReply(ServiceClient& reply, Account& account,
                              const std::function<void(const std::string&)>& onHandover);

 private:
  // Declared first: the network layer is up before the clients exist and down after them.
  struct NetworkLayer {
    NetworkLayer();
    ~NetworkLayer();
  } network_;
  // launcher.ini read once for the directory and every request it makes.
  ServiceSettingsScope settings_;

  void ApplyUpdateServer(const std::string& host, int port);
  // Merges every handed-over account of one login reply into the stored accounts with one
  // save, and acknowledges those that were stored and read back.
  void MergeHandedOverAccounts(const Account& loggedIn, const std::vector<std::string>& values);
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
  // Status of the last login request: 0 when the DRM server could not be reached or sent
  // no status, so the wizard can tell "no connection" from a refused password.
  int loginStatus = 0;
  // Why the last check, login or download failed (server, status, step, transport text),
  // for the system log; never a credential.
  std::string failureCause;
  // Who failed the last check, login or download, and the proxy that request went
  // through ("host:port", empty: none), for the message the customer sees.
  ServiceFailure failure = ServiceFailure::Ok;
  std::string failureProxy;

 private:
  // Records why client's request failed: failureCause, failure and failureProxy.
  void NoteFailure(const ServiceClient& client, ServiceFailure judged);
};

// "host:port" cut at the first colon; an empty port text counts as "80".
void SplitHostPort(const std::string& value, std::string* host, int* port);
