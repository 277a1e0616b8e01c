#include "app/network_start.h"

#include <cstdlib>

#include "service/server_directory.h"
#include "support/error_context.h"

void EndUnlessNetworkStarted(const ServerDirectory& directory) {
  if (directory.NetworkStart() == 0) return;
  ShowError("Probleme d'initialisation. Erreur: %s", ErrorText(directory.NetworkStart()).c_str());
  std::exit(1);
}
