#include "service/server_directory.h"

#include <csignal>

#include "http/device_id.h"
#include "platform/http_transport.h"
#include "service/client_scope.h"

namespace {

constexpr const char* kClientVersion = "1.0";

}  // namespace

ServerDirectory::NetworkLayer::NetworkLayer() : code(NetworkStartup()) {
  if (code != 0) return;
  // Ctrl+C in the starting terminal must not kill the wizard in the middle of an exchange.
  std::signal(SIGINT, SIG_IGN);
}

ServerDirectory::NetworkLayer::~NetworkLayer() {
  if (code == 0) NetworkShutdown();
}

ServerDirectory::ServerDirectory() = default;

ServerDirectory::~ServerDirectory() = default;

StepResult ServerDirectory::Start() {
  ClientScope scope(this, CLI_Start);
  directoryDeviceId = DeviceIdentifier(DeviceIdForm::Directory);
  clientVersion = kClientVersion;

  if (switchEntry.host.empty()) {
    switchEntry.sectionName = "SWITCH";
    switchEntry.description = "Switch";
    switchEntry.host = Settings().switchHost;
    switchEntry.port = ServiceClient::kDefaultPort;
  }
  switchClient.Configure(switchEntry.host.c_str(), switchEntry.port, nullptr, nullptr, nullptr, nullptr);
  switchClient.SetServiceName("SWITCH");

  if (defaultEntry.host.empty()) {
    defaultEntry.sectionName = "ZRN1";
    defaultEntry.description = "les serveurs Pellanor";
    defaultEntry.host = Settings().logisticsHost;
    defaultEntry.port = ServiceClient::kDefaultPort;
    StepResult identity = SwiReqIdentity();
    if (!identity.ok()) return identity;
  }
  if (defaultClient.host[0] == '\0') {
    defaultClient.Configure(defaultEntry.host.c_str(), defaultEntry.port, nullptr, nullptr, directoryDeviceId.c_str(),
                            clientVersion.c_str());
    defaultClient.SetServiceName(defaultEntry.sectionName.c_str());
  }

  if (updateEntry.sectionName.empty()) updateEntry.sectionName = "UPDATE";
  if (updateEntry.host.empty()) updateEntry.host = Settings().updateHost;
  if (updateEntry.description.empty()) updateEntry.description = "Update";
  if (updateEntry.port == 0) updateEntry.port = ServiceClient::kDefaultPort;
  updateClient.Configure(updateEntry.host.c_str(), updateEntry.port, nullptr, nullptr, directoryDeviceId.c_str(),
                         clientVersion.c_str());
  updateClient.SetServiceName(updateEntry.sectionName.c_str());
  return StepResult();
}

void ServerDirectory::SetBetaLevel(int level) {
  switchClient.SetBetaLevel(level);
  updateClient.SetBetaLevel(level);
  defaultClient.SetBetaLevel(level);
}

int ServerDirectory::Disconnect() {
  updateClient.Disconnect();
  switchClient.Disconnect();
  defaultClient.Disconnect();
  directoryFlags = 0;
  return 1;
}

void ServerDirectory::ApplyUpdateServer(const std::string& host, int port) {
  // The entry changes along with the client because Start configures the client from the entry
  // again.
  updateEntry.host = host;
  updateEntry.port = port;
  updateClient.Configure(host.c_str(), port, nullptr, nullptr, directoryDeviceId.c_str(), clientVersion.c_str());
  updateClient.SetServiceName(updateEntry.sectionName.c_str());
}
