// pellanor-receive [--program-dir DIR] HOST PORT FILE DEST
//
// Receives FILE from the update server at HOST:PORT into DEST exactly as the launcher
// fetches its installer (sealed request, digest header, ".partial" file, digest check,
// rename). The service key and time-out come from launcher.ini in the program folder:
// the folder of this program, or DIR. Prints the status, the failed step and the time the
// reception itself took (request to rename, without the program's start); exits 0 when
// the file is in place.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/folder_layout.h"
#include "download/cat_entry.h"
#include "download/receive_file.h"
#include "http/service_client.h"
#include "platform/http_transport.h"

namespace {

// The flags the launcher's installer download uses.
constexpr int kInstallerRequestFlags = 0x86C0;

int Usage() {
  fprintf(stderr, "usage: pellanor-receive [--program-dir DIR] HOST PORT FILE DEST\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string programDir;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "--program-dir") == 0) {
    programDir = std::filesystem::absolute(argv[2]).string();
    first = 3;
  }
  if (argc - first != 4) return Usage();
  const char* host = argv[first];
  int port = atoi(argv[first + 1]);
  const char* file = argv[first + 2];
  const std::string destination = std::filesystem::absolute(argv[first + 3]).string();  // before the layout changes folder

  SetupLayout(0, nullptr, true);
  if (!programDir.empty()) UseProgramFolder(programDir);
  if (int rc = NetworkStartup()) {
    fprintf(stderr, "pellanor-receive: network start-up failed (%d)\n", rc);
    return 1;
  }
  int status = 0, lastFailure = 0;
  double receiveMs = 0;
  {
    ServiceClient client;
    client.Configure(host, port, nullptr, nullptr, nullptr, nullptr);
    CatEntry entry;
    entry.SetFileName(file);
    entry.SetDestination(destination.c_str());
    const auto start = std::chrono::steady_clock::now();
    status = ReceiveFile(client, &entry, kInstallerRequestFlags);
    receiveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    lastFailure = client.lastFailure;
  }
  NetworkShutdown();
  printf("status %d lastFailure %d receive_ms %.3f\n", status, lastFailure, receiveMs);
  return status == 200 ? 0 : 1;
}
