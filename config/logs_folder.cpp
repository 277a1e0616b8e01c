#include "config/logs_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "config/folder_layout.h"
#include "config/settings_keys.h"

namespace {
constexpr mode_t kPrivateFolder = 0700;  // the logs name the customer's servers and login
}

bool PrepareLogsFolder() {
  const std::string& logs = Layout().LogsFolder;
  if (logs.empty() || DebugLevel() == 0) return false;
  // Each missing component, from the top: the data folder of a fresh account may not
  // exist yet either.
  for (size_t at = logs.find('/', 1); at != std::string::npos; at = logs.find('/', at + 1))
    if (mkdir(logs.substr(0, at).c_str(), kPrivateFolder) != 0 && errno != EEXIST) return false;
  if (mkdir(logs.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return false;
  struct stat st;
  return stat(logs.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
