#include "config/debug_log.h"

#include <string>

#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/logs_folder.h"
#include "support/log_channel.h"

bool EnableDebugLog(LogChannel& channel, const char* section, int level, const char* fileName) {
  channel.SetFlags(0);
  if (ClientIni().ReadInt(section, "debug", 0) < level) return false;
  channel.SetFlags(LOG_DEBUG_FILE_PRESET);
  const std::string path = LogFilePath(std::string(fileName) + ".LOG");
  if (!path.empty()) channel.Open(path.c_str());
  return true;
}
