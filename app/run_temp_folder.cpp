#include "app/run_temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sys.h"
#include "support/file_utils.h"

namespace {

// Runs started within one second get the folders "<second>", "<second>-2", ...; folders
// left by runs that ended without their clean-up take names too.
constexpr int kMaxSameSecondRuns = 64;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when name inside folderFd is, without following a link, the file open as fd.
bool StillNamed(int folderFd, const std::string& name, int fd) {
  struct stat held, named;
  return sys::FileStat(fd, &held) == 0 && sys::FileStatAt(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(held, named);
}

bool LockExclusive(int fd) {
  int r;
  do r = sys::Flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> EntryNames(int folderFd) {
  std::vector<std::string> names;
  int listFd = sys::Fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return names;
  DIR* dir = sys::FdOpenDir(listFd);
  if (!dir) {
    sys::Close(listFd);
    return names;
  }
  sys::RewindDir(dir);
  while (dirent* entry = sys::ReadDir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  sys::CloseDir(dir);
  return names;
}

// Windows deletes no file while it is open and removes no folder while a descriptor holds
// it: there a cleared run folder keeps its lock file, and itself, until the lock and the
// folder are closed. They go now, and only while the name still leads to that folder.
// (On Linux the folder is gone already and this finds nothing.)
void RemoveLetGoRunFolder(int rootFd, const std::string& name, const struct stat& identity) {
  UniqueFd folder(sys::OpenAt(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!folder.Valid() || sys::FileStat(folder.Get(), &st) != 0 || !SameFile(st, identity)) return;
  sys::UnlinkAt(folder.Get(), kRunLockName, 0);
  folder.Reset();
  sys::UnlinkAt(rootFd, name.c_str(), AT_REMOVEDIR);
}

// Removes the run folder name of the root unless a live run holds its lock (a folder
// without a lock file belongs to no live run). False when it is held.
bool RemoveUnheldRunFolder(int rootFd, const std::string& name) {
  UniqueFd folder(sys::OpenAt(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat identity;
  if (!folder.Valid() || sys::FileStat(folder.Get(), &identity) != 0) return true;
  UniqueFd lock(sys::OpenAt(folder.Get(), kRunLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (lock.Valid() && !LockExclusive(lock.Get())) return false;
  ClearFolderAt(folder.Get());
  sys::UnlinkAt(rootFd, name.c_str(), AT_REMOVEDIR);
  lock.Reset();
  folder.Reset();
  RemoveLetGoRunFolder(rootFd, name, identity);
  return true;
}

}  // namespace

RunTempFolder::~RunTempFolder() { Release(); }

bool RunTempFolder::Refuse(const std::string& what, FolderCheck check) {
  refusal_ = what + ": " + FolderCheckText(check);
  Release();
  return false;
}

bool RunTempFolder::Create(const std::string& userDataFolder, long long seconds) {
  Release();
  refusal_.clear();
  root_ = userDataFolder + kTempRootName + "/";
  path_ = root_ + std::to_string(seconds) + "/";
  // The data folder itself may not exist yet on a fresh account. It is the user's own
  // choice of place, so a link to it is followed; the launcher's folders below it are not.
  MakeFolders(userDataFolder.c_str(), false);
  UniqueFd data(sys::Open(userDataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!data.Valid()) return Refuse(userDataFolder, FolderCheck::Failed);
  FolderCheck check = MakePrivateFolder(data.Get(), kTempRootName, false, &rootFd_);
  if (check != FolderCheck::Ok) return Refuse(root_, check);

  for (int candidate = 1; candidate <= kMaxSameSecondRuns; ++candidate) {
    const std::string name = std::to_string(seconds) + (candidate > 1 ? "-" + std::to_string(candidate) : "");
    path_ = root_ + name + "/";
    // Only a folder this call makes is used: one that exists already may have been made by
    // anyone with a link or a file of theirs waiting inside.
    UniqueFd folder;
    check = MakePrivateFolder(rootFd_.Get(), name, true, &folder);
    if (check == FolderCheck::Exists) continue;
    if (check != FolderCheck::Ok) return Refuse(path_, check);
    UniqueFd lock(CreatePrivateFileAt(folder.Get(), kRunLockName, O_RDWR));
    if (!lock.Valid() || !LockExclusive(lock.Get())) continue;
    // Another run's clean-up may have removed the folder between its creation and the
    // lock; a lock on a removed file is worthless, so the run moves on to the next name.
    if (!StillNamed(rootFd_.Get(), name, folder.Get()) || !StillNamed(folder.Get(), kRunLockName, lock.Get()))
      continue;
    name_ = name;
    fd_ = std::move(folder);
    lockFd_ = std::move(lock);
    return true;
  }
  return Refuse(root_, FolderCheck::Exists);
}

bool RunTempFolder::Usable(std::string* why) const {
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!rootFd_.Valid() || !fd_.Valid() || !lockFd_.Valid())
    return refuse(refusal_.empty() ? "no run folder" : refusal_);
  FolderCheck check = CheckPrivateFolder(rootFd_.Get());
  if (check != FolderCheck::Ok) return refuse(root_ + ": " + FolderCheckText(check));
  check = CheckPrivateFolder(fd_.Get());
  if (check != FolderCheck::Ok) return refuse(path_ + ": " + FolderCheckText(check));
  // The names must still lead to these folders, with no link on the way from the data folder.
  struct stat held, named;
  if (sys::FileStat(rootFd_.Get(), &held) != 0 || sys::LinkStat(WithoutTrailingSlash(root_).c_str(), &named) != 0 ||
      !SameFile(held, named))
    return refuse(root_ + ": no longer the folder this run made");
  if (!StillNamed(rootFd_.Get(), name_, fd_.Get())) return refuse(path_ + ": no longer the folder this run made");
  return true;
}

bool RunTempFolder::RemoveFile(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || !Usable()) return false;
  struct stat st;
  if (sys::FileStatAt(fd_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
  return sys::UnlinkAt(fd_.Get(), name.c_str(), 0) == 0;
}

bool RunTempFolder::TryExclusive() {
  if (!lockFd_.Valid()) return false;
  if (sys::Flock(lockFd_.Get(), LOCK_EX | LOCK_NB) == 0) return true;
  // A refused conversion may have dropped the shared lock: take it again.
  sys::Flock(lockFd_.Get(), LOCK_SH | LOCK_NB);
  return false;
}

void RunTempFolder::Release() {
  lockFd_.Reset();
  fd_.Reset();
  rootFd_.Reset();
  name_.clear();
}

int RemoveUnusedRunFolders(const std::string& root, RunTempFolder* own) {
  const std::string rootPath = WithoutTrailingSlash(root);
  const bool ownRoot = own && !own->Root().empty() && WithoutTrailingSlash(own->Root()) == rootPath;
  // Nothing is removed through a root that is not our own private folder: a link in its
  // place would lead the removal into whatever it points at.
  UniqueFd rootFd;
  if (OpenPrivateFolder(AT_FDCWD, rootPath, &rootFd) != FolderCheck::Ok) {
    if (ownRoot) own->Release();
    return 0;
  }
  struct stat ownStat {};
  const bool ownHeld = ownRoot && own->Locked() && sys::FileStat(own->Fd(), &ownStat) == 0;

  int kept = 0;
  for (const std::string& name : EntryNames(rootFd.Get())) {
    struct stat st;
    if (sys::FileStatAt(rootFd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      sys::UnlinkAt(rootFd.Get(), name.c_str(), 0);
      continue;
    }
    if (ownHeld && SameFile(st, ownStat)) {
      if (!own->TryExclusive()) {
        ++kept;
        continue;
      }
      // Removed while the exclusive lock is held, so no new run can settle in meanwhile.
      ClearFolderAt(own->Fd());
      sys::UnlinkAt(rootFd.Get(), name.c_str(), AT_REMOVEDIR);
      own->Release();
      RemoveLetGoRunFolder(rootFd.Get(), name, ownStat);
      continue;
    }
    if (!RemoveUnheldRunFolder(rootFd.Get(), name)) ++kept;
  }
  if (ownRoot) own->Release();
  // (Windows removes no folder a descriptor holds.)
  rootFd.Reset();
  rmdir(rootPath.c_str());
  return kept;
}

int RemoveLeftRunFolders(const RunTempFolder& own) {
  if (!own.Usable()) return 0;
  struct stat ownStat;
  if (sys::FileStat(own.Fd(), &ownStat) != 0) return 0;
  int kept = 0;
  for (const std::string& name : EntryNames(own.RootFd())) {
    struct stat st;
    if (sys::FileStatAt(own.RootFd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (SameFile(st, ownStat)) continue;
    if (!RemoveUnheldRunFolder(own.RootFd(), name)) ++kept;
  }
  return kept;
}

RunTempFolder& TheRunTempFolder() {
  static RunTempFolder folder;
  return folder;
}
