// Fetching one named file of the update service into a given folder or the application folder.
#include "config/debug_log.h"
#include "download/cat_entry.h"
#include "download/receive_file.h"
#include "http/service_client.h"
#include "http/failure_cause.h"
#include "http/request_flags.h"
#include "service/client_scope.h"
#include "service/server_directory.h"
#include "support/error_context.h"
#include "support/log_channel.h"

namespace {

// Beta level and the three fields the service's file requests have always carried.
constexpr int kUpdateRequestFlags = 0x06C0;

}  // namespace

int ServerDirectory::GetUpdate(const char* fileName, ReceiveSink* sink, const char* folder) {
  ClientScope scope(this, CLI_GetUpdate);
  LogChannel log;
  EnableDebugLog(log, "Manager", 1, "ManagerDebug");
  CatEntry entry;
  entry.SetFileName(fileName);
  if (folder) entry.SetFolder(folder);
  log.WriteLine("Receiving file %s ...", fileName);
  int status;
  {
    ClientScope receiving(this, CLI_ReceiveFile);
    status = ReceiveFile(updateClient, &entry, kUpdateRequestFlags | (encodeCredentials ? REQ_ENCODE : 0), sink);
  }
  if (status == 200) return 1;
  NoteFailure(updateClient, JudgeFailure(updateClient));
  const std::string& detail = updateClient.failureDetail;
  if (!detail.empty()) failureCause += ", " + detail;
  // Each failure says its own cause: support tells a proxy's page from a full disk.
  std::string row = detail.empty() ? "no cause recorded" : detail;
  if (updateClient.lastFailure != 0 && *SocketErrorName(updateClient.lastFailure))
    row += std::string(", failed step ") + SocketErrorName(updateClient.lastFailure);
  log.WriteLine("Failed, cancelling: %s", row.c_str());
  return 0;
}
