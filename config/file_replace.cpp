#include "config/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sys.h"
#include "platform/unique_fd.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp's six replaced characters.
bool IsTemporarySuffix(const char* s) {
  for (int i = 0; i < 6; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return s[6] == '\0';
}

// The file a write really replaces: the target of a symbolic link, else the path itself.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (sys::LinkStat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, decltype(&free)> real(sys::RealPath(path.c_str(), nullptr), &free);
    if (real) return real.get();
  }
  return path;
}

}  // namespace

bool ReadFileSnapshot(const std::string& path, FileSnapshot* snapshot, size_t maxBytes) {
  *snapshot = FileSnapshot();
  if (path.empty()) return true;
  UniqueFd fd(sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st;
  if (sys::FileStat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return false;
  snapshot->exists = true;
  snapshot->mode = st.st_mode & 07777;
  snapshot->uid = st.st_uid;
  snapshot->gid = st.st_gid;
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      *snapshot = FileSnapshot();
      return false;
    }
    if (n == 0) break;
    if (static_cast<size_t>(n) > maxBytes - snapshot->content.size()) {  // grew while being read
      *snapshot = FileSnapshot();
      return false;
    }
    snapshot->content.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, unsigned mode) {
  if (path.empty()) return false;
  const std::string target = ResolveTarget(path);
  const std::string folder = FolderOf(target);
  // mkstemp gives an unpredictable name created exclusively with mode 0600, so the content
  // is never readable by others before its final mode is set.
  std::string temp = folder + "/." + NameOf(target) + ".XXXXXX";
  UniqueFd fd(sys::Mkostemp(&temp[0], O_CLOEXEC));
  if (fd.Get() < 0) return false;
  bool ok = WriteAll(fd.Get(), content.data(), content.size());
  struct stat old;
  if (ok && stat(target.c_str(), &old) == 0 && (old.st_uid != sys::Geteuid() || old.st_gid != sys::Getegid())) {
    // Keep the owner of a file that another account created (only possible for root).
    if (sys::Fchown(fd.Get(), old.st_uid, old.st_gid) != 0) { /* the new file stays ours */ }
  }
  ok = ok && sys::Fchmod(fd.Get(), mode & 07777) == 0;
  ok = ok && sys::Fsync(fd.Get()) == 0;
  ok = fd.Close() && ok;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // An old file takes the new one's place by an exchange, so it stays reachable under the
  // temporary name until the folder's fsync has made the change durable; if that fails the
  // exchange is undone and the caller is told. Without an old file it is a plain rename
  // (undone by removing the new file), and so it is where the file system cannot exchange
  // (there a failed folder fsync is reported but cannot be undone). Only a regular file is
  // exchanged: anything else in its place makes the rename fail as it always did.
  struct stat current;
  const bool hadOld = sys::LinkStat(target.c_str(), &current) == 0;
  bool exchanged = false;
  if (hadOld && S_ISREG(current.st_mode)) {
    exchanged = sys::RenameAt2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (!exchanged && errno != EINVAL && errno != ENOSYS) {
      unlink(temp.c_str());
      return false;
    }
  }
  if (!exchanged && sys::Rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  UniqueFd dir(sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0 || sys::Fsync(dir.Get()) != 0) {
    if (exchanged) {
      sys::RenameAt2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
      unlink(temp.c_str());
    } else if (!hadOld) {
      unlink(target.c_str());
    }
    return false;
  }
  if (exchanged) unlink(temp.c_str());  // the old content
  return true;
}

int RemoveLeftoverTemporaries(const std::string& path) {
  if (path.empty()) return 0;
  const std::string target = ResolveTarget(path);
  const std::string prefix = "." + NameOf(target) + ".";
  UniqueFd dir(sys::Open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return 0;
  int listFd = dup(dir.Get());
  if (listFd < 0) return 0;
  DIR* list = sys::FdOpenDir(listFd);
  if (!list) {
    sys::Close(listFd);
    return 0;
  }
  std::vector<std::string> names;
  while (dirent* e = sys::ReadDir(list)) {
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && strlen(e->d_name) == prefix.size() + 6 &&
        IsTemporarySuffix(e->d_name + prefix.size()))
      names.push_back(e->d_name);
  }
  sys::CloseDir(list);
  int removed = 0;
  for (const std::string& name : names) {
    struct stat st;
    // Only regular files of this user: a link or someone else's file of that name is left.
    if (sys::FileStatAt(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != sys::Geteuid()) continue;
    if (sys::UnlinkAt(dir.Get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

unsigned DefaultNewFileMode() {
  // The kernel reports the umask without changing it; setting and restoring it is the
  // fallback for kernels that do not.
  FileSnapshot status;
  if (ReadFileSnapshot("/proc/self/status", &status)) {
    size_t at = status.content.find("\nUmask:");
    if (at != std::string::npos) {
      unsigned long mask = strtoul(status.content.c_str() + at + 7, nullptr, 8);
      return 0666u & ~static_cast<unsigned>(mask);
    }
  }
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}
