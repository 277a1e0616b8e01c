// pellanor-handover-probe [--program-dir DIR] LOGIN PASSWORD SHOPID
//
// Runs the wizard's login exactly as the launcher does (identity, check-flags, login with
// the merge and acknowledgement of every handed-over account) against the servers that
// launcher.ini and the base client.ini of the program folder name: the folder of this
// program, or DIR. Prints "login <ms> result <n>": the time of the login request with the
// storing and acknowledging of what it handed over. Exits 0 when the login was accepted.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/account.h"
#include "config/folder_layout.h"
#include "platform/http_transport.h"
#include "service/account_flags.h"
#include "service/server_directory.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: pellanor-handover-probe [--program-dir DIR] LOGIN PASSWORD SHOPID\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string programDir;
  if (argc > 2 && strcmp(argv[1], "--program-dir") == 0) {
    programDir = std::filesystem::absolute(argv[2]).string();  // before the layout changes folder
    first = 3;
  }
  if (argc - first != 3) return Usage();
  SetupLayout(0, nullptr, true);
  if (!programDir.empty()) UseProgramFolder(programDir);
  if (int rc = NetworkStartup()) {
    fprintf(stderr, "pellanor-handover-probe: network start-up failed (%d)\n", rc);
    return 1;
  }
  int result = 0;
  double ms = 0;
  {
    Account account;
    account.login = argv[first];
    account.SetPassword(argv[first + 1]);
    account.flags = ACC_CALLER_BUILT;
    account.shopId = atoi(argv[first + 2]);
    ServerDirectory directory;
    directory.Start();
    directory.encodeCredentials = 1;
    if (directory.SwiCheckFlags(&account).accountFlags & ACC_KNOWN) {
      auto start = std::chrono::steady_clock::now();
      const StepResult login = directory.DrmReqLogin(&account, 0);
      result = !login.ok() ? 0 : login.handedOver ? -1 : 1;
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  NetworkShutdown();
  printf("login %.1f result %d\n", ms, result);
  return result != 0 ? 0 : 1;
}
