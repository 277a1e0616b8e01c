/*
 * Opens, creates and empties folders through descriptors: each step hands an open folder to the
 * next, which looks up a single name inside it. Opening and making both finish with
 * CheckPrivateFolder on the descriptor just obtained, and the chain walk repeats one of them for
 * each name, using the result as the next parent. Removal lists a folder, closes the listing,
 * descends into sub-folders and removes each after its content. The removal functions report
 * nothing, so a caller that must know has to look afterwards.
 */
#include "support/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sys.h"

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
// Deeper trees than this are left in place rather than holding a descriptor per level.
constexpr int kMaxClearDepth = 128;

// Depths 0 to 128 are emptied; a folder at depth 129 is left, and while it holds anything the
// removal of each folder above it fails too. Failures on single entries are passed over so that
// the rest still go.
void ClearFolderAtDepth(int folderFd, int depth) {
  if (depth > kMaxClearDepth) return;
  // The listing gets its own descriptor: closedir closes it, the caller's stays open.
  int listFd = sys::Fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return;
  DIR* dir = sys::FdOpenDir(listFd);
  if (!dir) {
    sys::Close(listFd);
    return;
  }
  // A duplicated descriptor shares its read position with folderFd, so an earlier listing through
  // that one would leave nothing to read here.
  sys::RewindDir(dir);
  // The names are gathered before anything is deleted, so removals cannot disturb the running
  // listing, and the listing's descriptor is closed before the recursion.
  std::vector<std::string> files, folders;
  while (dirent* entry = sys::ReadDir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (sys::FileStatAt(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    (S_ISDIR(st.st_mode) ? folders : files).push_back(entry->d_name);
  }
  sys::CloseDir(dir);
  for (const std::string& name : folders) {
    int child = sys::OpenAt(folderFd, name.c_str(), kFolderOpenFlags);
    if (child >= 0) {
      ClearFolderAtDepth(child, depth + 1);
      sys::Close(child);
    }
    // Tried even if the child did not open: removing an empty folder needs no right to read it.
    sys::UnlinkAt(folderFd, name.c_str(), AT_REMOVEDIR);
  }
  // unlinkat removes a link itself, never what it points at.
  for (const std::string& name : files) sys::UnlinkAt(folderFd, name.c_str(), 0);
}

// The folder part and the last component of a path ("a/b/" gives "a" and "b").
void SplitLast(std::string path, std::string* parent, std::string* name) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  // "a" gives "." and "a", "/a" gives "/" and "a"; "/" alone gives an empty name, which
  // RemoveTreeAt refuses.
  if (slash == std::string::npos) {
    *parent = ".";
    *name = path;
  } else {
    *parent = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

}  // namespace

const char* FolderCheckText(FolderCheck check) {
  switch (check) {
    case FolderCheck::Ok: return "private folder";
    case FolderCheck::Missing: return "missing";
    case FolderCheck::NotAFolder: return "a link or not a folder";
    case FolderCheck::NotOwned: return "owned by another user";
    case FolderCheck::Shared: return "writable by group or others";
    case FolderCheck::Exists: return "already exists";
    case FolderCheck::Failed: return "cannot be opened or created";
  }
  return "unknown";
}

FolderCheck CheckPrivateFolder(int fd) {
  struct stat st;
  if (fd < 0 || sys::FileStat(fd, &st) != 0) return FolderCheck::Failed;
  if (!S_ISDIR(st.st_mode)) return FolderCheck::NotAFolder;
  if (st.st_uid != sys::Geteuid()) return FolderCheck::NotOwned;
  // Read access for others is accepted: mode 0755 passes, while 0775 has the group write bit and
  // gives Shared.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return FolderCheck::Shared;
  return FolderCheck::Ok;
}

FolderCheck OpenPrivateFolder(int parentFd, const std::string& name, UniqueFd* folder) {
  folder->Reset();
  if (name.empty()) return FolderCheck::Missing;
  UniqueFd fd(sys::OpenAt(parentFd, name.c_str(), kFolderOpenFlags));
  if (!fd.Valid()) {
    // O_NOFOLLOW refuses a link with ELOOP, O_DIRECTORY anything else with ENOTDIR.
    if (errno == ENOENT) return FolderCheck::Missing;
    if (errno == ELOOP || errno == ENOTDIR) return FolderCheck::NotAFolder;
    return FolderCheck::Failed;
  }
  FolderCheck check = CheckPrivateFolder(fd.Get());
  if (check == FolderCheck::Ok) *folder = std::move(fd);
  return check;
}

FolderCheck MakePrivateFolder(int parentFd, const std::string& name, bool mustBeNew, UniqueFd* folder) {
  folder->Reset();
  if (name.empty()) return FolderCheck::Missing;
  bool made = sys::MkdirAt(parentFd, name.c_str(), kPrivateFolderMode) == 0;
  // A taken name is no failure yet: without mustBeNew the open and check below decide whether what
  // lies there is acceptable.
  if (!made && errno != EEXIST) return FolderCheck::Failed;
  if (!made && mustBeNew) return FolderCheck::Exists;
  UniqueFd fd(sys::OpenAt(parentFd, name.c_str(), kFolderOpenFlags));
  if (!fd.Valid()) {
    if (errno == ENOENT) return FolderCheck::Missing;
    if (errno == ELOOP || errno == ENOTDIR) return FolderCheck::NotAFolder;
    return FolderCheck::Failed;
  }
  // A umask that takes the owner's own bits away would leave an unusable folder.
  if (made) sys::Fchmod(fd.Get(), kPrivateFolderMode);
  // An existing folder keeps its mode, so one that its group may write into is refused as Shared.
  FolderCheck check = CheckPrivateFolder(fd.Get());
  if (check == FolderCheck::Ok) *folder = std::move(fd);
  return check;
}

FolderCheck OpenPrivateFolderChain(const std::string& base, const std::vector<std::string>& names, bool create,
                                   UniqueFd* folder, std::string* why) {
  folder->Reset();
  auto refuse = [why](const std::string& path, FolderCheck check) {
    if (why) *why = path + ": " + FolderCheckText(check);
    return check;
  };
  UniqueFd current(sys::Open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.Valid()) return refuse(base, errno == ENOENT ? FolderCheck::Missing : FolderCheck::Failed);
  std::string path = base;
  for (const std::string& name : names) {
    // From base "/srv" and the names a and b the text grows to "/srv/a" and "/srv/a/b"; it serves
    // only the refusal message, as the opening goes through current.
    path += (path.empty() || path.back() == '/' ? "" : "/") + name;
    UniqueFd next;
    FolderCheck check = create ? MakePrivateFolder(current.Get(), name, false, &next)
                               : OpenPrivateFolder(current.Get(), name, &next);
    // Folders already made for earlier names stay when a later one is refused.
    if (check != FolderCheck::Ok) return refuse(path, check);
    current = std::move(next);
  }
  *folder = std::move(current);
  return FolderCheck::Ok;
}

int CreatePrivateFileAt(int folderFd, const std::string& name, int flags) {
  int fd = sys::OpenAt(folderFd, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return -1;
  sys::Fchmod(fd, kPrivateFileMode);  // whatever the umask
  return fd;
}

void ClearFolderAt(int folderFd) { ClearFolderAtDepth(folderFd, 0); }

void RemoveTreeAt(int parentFd, const std::string& name) {
  // These would name the parent itself or the folder above it, so they are turned away before any
  // lookup.
  if (name.empty() || name == "." || name == "..") return;
  struct stat st;
  if (sys::FileStatAt(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    sys::UnlinkAt(parentFd, name.c_str(), 0);
    return;
  }
  int folder = sys::OpenAt(parentFd, name.c_str(), kFolderOpenFlags);
  if (folder >= 0) {
    ClearFolderAt(folder);
    sys::Close(folder);
  }
  sys::UnlinkAt(parentFd, name.c_str(), AT_REMOVEDIR);
}

void RemoveTreeAtPath(const std::string& path) {
  if (path.empty()) return;
  std::string parent, name;
  SplitLast(path, &parent, &name);
  UniqueFd parentFd(sys::Open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.Valid()) return;
  RemoveTreeAt(parentFd.Get(), name);
}
