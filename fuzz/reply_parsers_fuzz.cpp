// The check-flags, identity and login reply parsers on a real client buffer, and the debug
// log of a rejected reply: the first input byte picks one, the rest is the reply body,
// placed as a request leaves it (PrepareReply, then the bytes). Whatever the reply holds,
// the clients' fixed fields stay terminated and every handed-over account value is cut and
// deciphered without harm.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "fuzz_check.h"
#include "fuzz_home.h"
#include "http/service_client.h"
#include "service/account_handover.h"
#include "service/client_setup.h"
#include "service/reply_log.h"
#include "service/server_directory.h"

namespace {

const std::string kKey = "0123456789abcdef";  // a login-exchange key and IV of 16 characters
const std::string kIv = "fedcba9876543210";

void Place(ServiceClient& client, const uint8_t* data, size_t size) {
  FUZZ_CHECK(client.PrepareReply(size), "the reply buffer can be had");
  memcpy(client.replyBuffer, data, size);
}

void CheckTerminated(const ServiceClient& c) {
  for (const char* field : {c.login, c.password, c.deviceId, c.serviceName, c.host, c.shopName, c.statusText})
    FUZZ_CHECK(strnlen(field, ServiceClient::kTextSize) < ServiceClient::kTextSize, "a text field stays terminated");
  FUZZ_CHECK(strnlen(c.deviceIdVersion, ServiceClient::kVersionSize) < ServiceClient::kVersionSize,
             "the version field stays terminated");
  FUZZ_CHECK(strnlen(c.authMode, ServiceClient::kAuthModeSize) < ServiceClient::kAuthModeSize,
             "the mode field stays terminated");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServerDirectory* directory = [] {
    FuzzHome::Get();
    return new ServerDirectory();
  }();
  static ServiceClient* loginClient = new ServiceClient();
  if (size == 0) return 0;
  const uint8_t which = data[0] % 4;
  ++data;
  --size;

  Account account;
  account.login = "demo@trevan.example";
  account.SetPassword("Trevan2026!");
  switch (which) {
    case 0:
      Place(directory->switchClient, data, size);
      directory->StoreCheckFlagsReply(ParseCheckFlagsReply(directory->switchClient, account));
      break;
    case 1:
      Place(directory->switchClient, data, size);
      if (std::optional<ReplyServer> update = ParseIdentityReply(directory->switchClient, directory->defaultEntry))
        directory->ApplyUpdateServer(update->host, update->port);
      break;
    case 2: {
      Place(*loginClient, data, size);
      int handovers = 0;
      bool handedOver = ParseLoginReply(*loginClient, account, [&](const std::string& value) {
        ++handovers;
        HandedOverAccount a = ParseAddAccount(value, kKey, kIv);
        if (a.deciphered) {
          FUZZ_CHECK(a.login.find('\0') == std::string::npos, "a deciphered login ends at its zero byte");
          FUZZ_CHECK(a.password.find('\0') == std::string::npos, "a deciphered password ends at its zero byte");
        }
      });
      FUZZ_CHECK(handedOver == (handovers > 0), "the result says whether an account was handed over");
      break;
    }
    default:
      // Debugging on (a check-flags reply may have changed the level), and the log removed
      // again so that it does not grow over the run.
      ClientIni().WriteString(keys::kManagerSection, keys::kDebug, "1");
      Place(directory->switchClient, data, size);
      LogRejectedReply(directory->switchClient, "SWILOGIN");
      unlink(DebugLogPath().c_str());
      break;
  }
  // The account's hostile texts go into a client's fixed fields as a request would take them.
  ServiceClient client;
  ConfigureFromAccount(client, account);
  CheckTerminated(client);
  CheckTerminated(directory->switchClient);
  CheckTerminated(directory->updateClient);
  return 0;
}
