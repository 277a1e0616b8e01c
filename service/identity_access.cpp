// The two switch requests that need no account: the service identity and the access
// request of the form page.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "config/folder_layout.h"
#include "config/logs_folder.h"
#include "config/settings_keys.h"
#include "http/credential_seal.h"
#include "http/failure_cause.h"
#include "http/reply_lines.h"
#include "service/client_scope.h"
#include "service/reply_log.h"
#include "service/server_directory.h"
#include "support/error_context.h"

namespace {

// Also the result when the reply has no first line or starts with "ERROR;", so the caller cannot
// tell these cases from an HTTP 404.
constexpr int kAccessRefused = 404;

}  // namespace

int ServerDirectory::IdentityRequest(const char* name) {
  return switchClient.GenericGetService(name, true, 0, nullptr, true);
}

// Asks for the .TXT name first, and for the .PHP name only if the first was answered with a status
// other than 200 and 0. A result of -1 means that the first request got status 0, -2 that the
// second was answered with something other than 200.
int ServerDirectory::SwiReqIdentity() {
  ClientScope scope(this, CLI_SwiReqIdentity);
  std::string host, port;
  // No Configure call precedes this: without an override the client keeps the server it already
  // has, and both requests below go to the same one.
  if (TestServerOverride(keys::kSwiServer, &host, &port)) switchClient.SetServer(host.c_str(), std::atoi(port.c_str()));

  int status = IdentityRequest("swi/SWI-C-REQIDENTITY.TXT");
  if (status == 0) return -1;
  if (status != 200) {
    LogRejectedReply(switchClient, "REQIDENTITY");
    status = IdentityRequest("swi/SWI-C-REQIDENTITY.PHP");
    if (status == 0) return 0;
    if (status != 200) {
      LogRejectedReply(switchClient, "REQIDENTITY.PHP");
      return -2;
    }
  }
  ParseIdentityReply();
  return 0;
}

void ServerDirectory::ParseIdentityReply() {
  // defaultEntry changes only after an "OK" line and only for the keys that are present; its other
  // fields keep their earlier values.
  if (!SkipToOkLine(switchClient)) return;
  while (char* line = switchClient.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    if (kv.key == "CODE") {
      defaultEntry.sectionName = kv.value;
    } else if (kv.key == "NAME") {
      defaultEntry.description = kv.value;
    } else if (kv.key == "SERVER") {
      SplitHostPort(kv.value, &defaultEntry.host, &defaultEntry.port);
    } else if (kv.key == "COOKIE") {
      defaultEntry.cookie = kv.value;
      // Emptied with each COOKIE line, so that no value from before the new cookie stays beside
      // it.
      defaultEntry.lastCookie.clear();
    } else if (kv.key == "COOKIEDOMAIN") {
      defaultEntry.cookieDomains = kv.value;
    } else if (kv.key == "UPDATESERVER") {
      std::string updateHost;
      int updatePort = 0;
      SplitHostPort(kv.value, &updateHost, &updatePort);
      ApplyUpdateServer(updateHost, updatePort);
    }
  }
}

int ServerDirectory::RequestAccess(int shopId, int productId, const char* email, const char* lastName,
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
  int status = access.GenericPostService("swi/SWI-L-GETACCESS", true, nullptr, true, body.c_str());
  const char* line = access.FirstLine();
  int result = status;
  if (!line) {
    result = kAccessRefused;
  } else if (strcasecmp(line, "OK") == 0) {
    result = 200;
  } else if (strncasecmp(line, "ERROR;", 6) == 0) {
    result = kAccessRefused;
  }
  // The reply's first line says which field the service refused ("ERROR;email"); a long
  // one is cut, the system log is not the place for a whole reply.
  constexpr size_t kReplyShown = 120;
  if (result != 200)
    failureCause = FailureCause(access) + (line ? ", reply " + std::string(line).substr(0, kReplyShown) : std::string());
  access.Disconnect();
  return result;
}
