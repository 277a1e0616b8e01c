// The directory's requests that need no account: the service identity, the access request
// of the form page, and the download of one named file of the update service into a given
// folder or the application folder.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "config/debug_log.h"
#include "config/folder_layout.h"
#include "config/logs_folder.h"
#include "config/settings_keys.h"
#include "download/cat_entry.h"
#include "download/receive_file.h"
#include "http/credential_seal.h"
#include "http/failure_cause.h"
#include "http/request_flags.h"
#include "service/client_scope.h"
#include "service/reply_log.h"
#include "service/server_directory.h"
#include "support/error_context.h"
#include "support/log_channel.h"

namespace {

constexpr int kAccessRefused = 404;
// Beta level and the three fields the service's file requests have always carried.
constexpr int kUpdateRequestFlags = 0x06C0;

}  // namespace

int ServerDirectory::IdentityRequest(const char* name) {
  return switchClient.GenericGetService(name, RequestOptions().AddExtension());
}

StepResult ServerDirectory::SwiReqIdentity() {
  ClientScope scope(this, CLI_SwiReqIdentity);
  std::string host, port;
  if (TestServerOverride(keys::kSwiServer, &host, &port)) switchClient.SetServer(host.c_str(), std::atoi(port.c_str()));

  StepResult result;
  int status = IdentityRequest("swi/SWI-C-REQIDENTITY.TXT");
  if (status == 0) return StepFailure("SwiReqIdentity", switchClient, JudgeFailure(switchClient));
  if (status != 200) {
    LogRejectedReply(switchClient, "REQIDENTITY");
    status = IdentityRequest("swi/SWI-C-REQIDENTITY.PHP");
    if (status == 0) return result;
    if (status != 200) {
      result = StepFailure("SwiReqIdentity", switchClient, JudgeFailure(switchClient));
      LogRejectedReply(switchClient, "REQIDENTITY.PHP");
      return result;
    }
  }
  if (std::optional<ReplyServer> update = ParseIdentityReply(switchClient, defaultEntry))
    ApplyUpdateServer(update->host, update->port);
  result.httpStatus = status;
  return result;
}

StepResult ServerDirectory::RequestAccess(int shopId, int productId, const char* email, const char* lastName,
                                          const char* firstName, const char* logCode) {
  ServiceClient access;
  access.Configure(Settings().switchHost.c_str(), ServiceClient::kDefaultPort, nullptr, nullptr, nullptr, nullptr);
  access.SetServiceName("ZRN1");
  TheErrorContext().SetContextLog(LogFilePath("ManagerErrors_T0.log").c_str());
  TheErrorContext().ClearContext();

  const std::string shop = std::to_string(shopId), product = std::to_string(productId);
  const char* names[] = {"mgr_shopid", "mgr_pid", "mgr_email", "mgr_lname", "mgr_fname", "mgr_log"};
  const char* values[] = {shop.c_str(), product.c_str(), email ? email : "", lastName ? lastName : "",
                          firstName ? firstName : "", logCode ? logCode : ""};
  std::string body;
  for (size_t i = 0; i < 6; ++i) {
    if (i) body += "&";
    body += SealFormValue(names[i], values[i]);
  }
  int status = access.GenericPostService("swi/SWI-L-GETACCESS", RequestOptions().AddExtension(), body.c_str());
  const char* line = access.FirstLine();
  int answer = status;
  if (!line) {
    answer = kAccessRefused;
  } else if (strcasecmp(line, "OK") == 0) {
    answer = 200;
  } else if (strncasecmp(line, "ERROR;", 6) == 0) {
    answer = kAccessRefused;
  }
  StepResult result;
  if (answer != 200) {
    result = StepFailure("RequestAccess", access, answer == kAccessRefused ? ServiceFailure::Refused
                                                                             : JudgeFailure(access));
    // The reply's first line says which field the service refused ("ERROR;email"); a long
    // one is cut, the system log is not the place for a whole reply.
    constexpr size_t kReplyShown = 120;
    if (line) result.cause += ", reply " + std::string(line).substr(0, kReplyShown);
  }
  result.httpStatus = answer;
  access.Disconnect();
  return result;
}

StepResult ServerDirectory::GetUpdate(const char* fileName, ReceiveSink* sink, const char* folder) {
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
  if (status == 200) {
    StepResult received;
    received.httpStatus = updateClient.httpStatus;
    return received;
  }
  StepResult result = StepFailure(std::string("GetUpdate ") + fileName, updateClient, JudgeFailure(updateClient));
  const std::string& detail = updateClient.failureDetail;
  if (!detail.empty()) result.cause += ", " + detail;
  // Each failure says its own cause: support tells a proxy's page from a full disk.
  std::string row = detail.empty() ? "no cause recorded" : detail;
  if (updateClient.lastFailure != 0 && *SocketErrorName(updateClient.lastFailure))
    row += std::string(", failed step ") + SocketErrorName(updateClient.lastFailure);
  log.WriteLine("Failed, cancelling: %s", row.c_str());
  return result;
}
