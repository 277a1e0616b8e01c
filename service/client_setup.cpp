/*
 * Prepares a client in two steps: Configure gets the server and credentials, then ApplyAccount
 * adds the service, mode, beta level and shop, which are set alike for both kinds of server.
 */
#include "service/client_setup.h"

#include "config/account.h"
#include "config/service_settings.h"
#include "http/device_id.h"
#include "http/service_client.h"

namespace {

// Sets the account's own authentication mode; a caller that wants another must set it after
// configuring, as SwiCheckFlags does.
void ApplyAccount(ServiceClient& client, const Account& account) {
  client.SetServiceName(account.service.c_str());
  client.SetAuthMode(account.mode.c_str());
  client.SetBetaLevel(account.betaLevel);
  client.SetShopName(account.shopName.c_str());
  client.SetShopId(account.shopId);
}

}  // namespace

void ConfigureFromAccount(ServiceClient& client, const Account& account) {
  // Held in a local so that the pointer passed to Configure stays valid during the call.
  std::string device = DeviceIdentifier(DeviceIdForm::Client);
  client.Configure(account.drmHost.c_str(), account.drmPort, account.login.c_str(), account.password.c_str(),
                   device.c_str(), "1.0");
  ApplyAccount(client, account);
}

void ConfigureSwitch(ServiceClient& client, const Account& account, int index, const ServiceSettings& settings) {
  std::string host = index < 1 ? settings.switchHost : NumberedSwitchHost(settings, index);
  client.Configure(host.c_str(), ServiceClient::kDefaultPort, account.login.c_str(), account.password.c_str(),
                   nullptr, nullptr);
  ApplyAccount(client, account);
}
