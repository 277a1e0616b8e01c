#include "app/run_temp_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/file_utils.h"

namespace fs = std::filesystem;

namespace {

// A new run and a clean-up can meet on one folder; a lock taken on a lock file that the
// clean-up has just removed is worthless, so the run retries with fresh folders.
constexpr int kLockAttempts = 3;
// Runs started within one second get the folders "<second>", "<second>-2", ...
constexpr int kMaxSameSecondRuns = 64;

bool SameFile(int fd, const std::string& path) {
  struct stat held, named;
  if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

RunTempFolder::~RunTempFolder() { Release(); }

bool RunTempFolder::Create(const std::string& userDataFolder, long long seconds) {
  Release();
  root_ = userDataFolder + kTempRootName + "/";
  // A folder still held by another run started in the same second is not shared: both
  // would receive their installer into the same file. The next free name is taken.
  for (int candidate = 1; candidate <= kMaxSameSecondRuns; ++candidate) {
    path_ = root_ + std::to_string(seconds) + (candidate > 1 ? "-" + std::to_string(candidate) : "") + "/";
    std::string lockPath = path_ + kRunLockName;
    bool held = false;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
      // The data folder itself may not exist yet on a fresh account.
      MakeFolders(path_.c_str(), false);
      int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) continue;
      int r;
      do r = flock(fd, LOCK_EX | LOCK_NB);
      while (r != 0 && errno == EINTR);
      if (r == 0 && SameFile(fd, lockPath)) {
        lockFd_ = fd;
        return true;
      }
      held = r != 0 && errno == EWOULDBLOCK;
      close(fd);
      if (held) break;
    }
    if (!held) return false;
  }
  return false;
}

bool RunTempFolder::TryExclusive() {
  if (lockFd_ < 0) return false;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  // A refused conversion may have dropped the shared lock: take it again.
  flock(lockFd_, LOCK_SH | LOCK_NB);
  return false;
}

void RunTempFolder::Release() {
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
}

int RemoveUnusedRunFolders(const std::string& root, RunTempFolder* own) {
  int kept = 0;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    std::string path = entry.string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlink(path.c_str());
      continue;
    }
    std::string folder = path + "/";
    if (own && own->Locked() && folder == own->Path()) {
      if (!own->TryExclusive()) {
        ++kept;
        continue;
      }
      // Removed while the exclusive lock is held, so no new run can settle in meanwhile.
      RemoveFolderTree(path.c_str());
      own->Release();
      continue;
    }
    std::string lockPath = folder + kRunLockName;
    int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      ++kept;
      continue;
    }
    RemoveFolderTree(path.c_str());
    if (fd >= 0) close(fd);
  }
  if (own && own->Root() == (root.empty() || root.back() == '/' ? root : root + "/")) own->Release();
  rmdir(root.c_str());
  return kept;
}

RunTempFolder& TheRunTempFolder() {
  static RunTempFolder folder;
  return folder;
}
