#include "config/logs_folder.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/folder_layout.h"
#include "config/settings_keys.h"
#include "platform/folder_path.h"
#include "platform/sys.h"
#include "support/log_channel.h"
#include "support/private_folder.h"

namespace {

// Below the user data folder: the launcher's own, the data folder itself the user's choice.
const std::vector<std::string> kLogsChain = {"pellanor", "logs"};

// The logs folder as last opened and checked. A folder once handed out stays open: a log
// channel reopens its file by that path for as long as it lives.
struct HeldFolder {
  std::string path;
  UniqueFd fd;
};
std::vector<HeldFolder>& HeldFolders() {
  static std::vector<HeldFolder> held;
  return held;
}

bool SameFolder(int a, int b) {
  struct stat x, y;
  return sys::FileStat(a, &x) == 0 && sys::FileStat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The checked logs folder held open, or -1.
int CheckedLogsFolder(bool create) {
  const std::string& data = Layout().UserDataFolder;
  if (data.empty() || Layout().LogsFolder.empty()) return -1;
  UniqueFd opened;
  std::string why;
  if (OpenPrivateFolderChain(data, kLogsChain, create, &opened, &why) != FolderCheck::Ok) {
    if (create || why.find(FolderCheckText(FolderCheck::Missing)) == std::string::npos)
      LogChannel(LOG_DEBUGGER).WriteLine("Logs folder refused, no log written: %s", why.c_str());
    return -1;
  }
  std::vector<HeldFolder>& held = HeldFolders();
  for (const HeldFolder& h : held)
    if (h.path == Layout().LogsFolder && SameFolder(h.fd.Get(), opened.Get())) return h.fd.Get();
  held.push_back(HeldFolder{Layout().LogsFolder, std::move(opened)});
  return held.back().fd.Get();
}

}  // namespace

bool PrepareLogsFolder() {
  if (Layout().LogsFolder.empty() || DebugLevel() == 0) return false;
  return CheckedLogsFolder(true) >= 0;
}

std::string LogFilePath(const std::string& name) {
  const int fd = CheckedLogsFolder(DebugLevel() != 0);
  return fd < 0 ? std::string() : PathInOpenFolder(fd, Layout().LogsFolder, name);
}
