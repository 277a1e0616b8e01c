// Configuring a service client for an account: for the DRM server it names, or for one of
// the switch hosts.
#pragma once

class Account;
class ServiceClient;
struct ServiceSettings;

// Server = the account's DRM server, with its login, stored password and shop, the client
// form of the device identifier and "1.0".
void ConfigureFromAccount(ServiceClient& client, const Account& account);
// Index below 1: the default switch host; else the numbered switch host. Port 80. The device
// identifier and its version stay as they were.
void ConfigureSwitch(ServiceClient& client, const Account& account, int index, const ServiceSettings& settings);
