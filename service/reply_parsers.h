// The switch's and the DRM server's replies read: each parser fills the account or entry it
// is given and returns what the reply says beyond them; storing that (a setting, another
// client's server) is its caller's business. Free of the directory so that the tests and
// fuzzers can feed them hostile replies.
#pragma once

#include <functional>
#include <optional>
#include <string>

class Account;
class ServiceClient;
struct ServiceEntry;

// A server named by a reply ("host:port").
struct ReplyServer {
  std::string host;
  int port = 0;
};

// What a check-flags reply says beyond the account's fields.
struct CheckFlagsReply {
  std::optional<std::string> debugLevel;   // "DEBUGLEVEL": the client's new debug level
  std::optional<int> betaLevel;            // "BETALEVEL": for every client of the directory
  std::optional<ReplyServer> updateServer;  // "UPDATESERVER"
};

// The check-flags reply held by reply, applied to the account (known, servers, flags).
CheckFlagsReply ParseCheckFlagsReply(ServiceClient& reply, Account& account);
// The identity reply held by reply, applied to the default service's entry; the update
// server it names, if any.
std::optional<ReplyServer> ParseIdentityReply(ServiceClient& reply, ServiceEntry& defaultEntry);
// A login reply's keys applied to the account; each "ADDACCOUNT" value goes to onHandover.
// True when at least one was handed over.
bool ParseLoginReply(ServiceClient& reply, Account& account,
                     const std::function<void(const std::string&)>& onHandover);

// "host:port" cut at the first colon; an empty port text counts as "80".
void SplitHostPort(const std::string& value, std::string* host, int* port);
