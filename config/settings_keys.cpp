#include "config/settings_keys.h"

#include <cstdlib>

#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/logs_folder.h"

namespace {
const char* const kDefaultPort = "80";  // an override without a usable port means plain HTTP
}

int DebugLevel() { return ClientIni().ReadInt(keys::kManagerSection, keys::kDebug, 0); }

std::string ScaleSetting() { return ClientIni().ReadString(keys::kManagerSection, keys::kScale, std::string()); }

bool TestServerOverride(const char* key, std::string* host, std::string* port) {
  std::string value = ClientIni().ReadString(keys::kTestServerSection, key, std::string());
  if (value.empty()) return false;
  size_t colon = value.find(':');
  // Without a colon, find gives npos and the whole value is the host: "srv" yields "srv" and "80",
  // "srv:8443" yields "srv" and "8443".
  std::string hostText = value.substr(0, colon);
  std::string portText = colon == std::string::npos ? std::string() : value.substr(colon + 1);
  if (atoi(portText.c_str()) == 0) portText = kDefaultPort;
  if (host) *host = hostText;
  if (port) *port = portText;
  return true;
}

std::string DebugLogPath() { return LogFilePath("ManagerDebug.LOG"); }
