// See sys.h: the Windows meaning of each call.
#include "platform/sys.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/absolute_path.h"
#include "platform/crypto.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_product_text.h"
#include <mutex>

namespace {

struct Folder {
  std::string path;  // full path, no trailing separator
};

std::mutex g_mutex;
std::map<int, Folder>& Folders() {
  static std::map<int, Folder> folders;
  return folders;
}

std::map<DIR*, int>& Listings() {
  static std::map<DIR*, int> listings;
  return listings;
}

bool FolderPath(int fd, std::string* path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Folders().find(fd);
  if (it == Folders().end()) return false;
  *path = it->second.path;
  return true;
}

// name relative to the folder descriptor; false (EBADF) when dirFd is no folder.
bool Join(int dirFd, const char* name, std::string* path) {
  if (!name) {
    errno = EINVAL;
    return false;
  }
  if (dirFd == AT_FDCWD || IsAbsolutePath(name, PathForms::Windows)) {
    *path = name;
    return true;
  }
  std::string folder;
  if (!FolderPath(dirFd, &folder)) {
    errno = EBADF;
    return false;
  }
  *path = folder + "\\" + name;
  return true;
}

void SetErrnoFromSystem() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DIR_NOT_EMPTY: errno = ENOTEMPTY; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_LOCK_VIOLATION: errno = EWOULDBLOCK; break;
    default: errno = EIO; break;
  }
}

time_t FromFileTime(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  return static_cast<time_t>(v.QuadPart / 10000000ULL - 11644473600ULL);
}

void FillStat(DWORD attributes, unsigned long long size, const FILETIME& written, bool reportLink, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  if (reportLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    st->st_mode = S_IFLNK | 0777;
  else if (folder)
    st->st_mode = S_IFDIR | 0700;
  else
    st->st_mode = S_IFREG | (readOnly ? 0400 : 0600);
  st->st_nlink = 1;
  st->st_size = static_cast<decltype(st->st_size)>(size);
  st->st_mtime = st->st_atime = st->st_ctime = FromFileTime(written);
}

// The file's identity, as the shared sources compare it (st_dev and st_ino): the volume's
// serial number and the file index. The runtime's st_ino has 16 bits only, so the 64-bit
// index is folded into it; the sequence part of an NTFS index changes when a record is
// reused, so a file made in the place of another still gets a different value.
void FillStat(const BY_HANDLE_FILE_INFORMATION& info, bool reportLink, struct stat* st) {
  const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  FillStat(info.dwFileAttributes, size, info.ftLastWriteTime, reportLink, st);
  const unsigned long long index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  st->st_dev = static_cast<decltype(st->st_dev)>(info.dwVolumeSerialNumber);
  st->st_ino = static_cast<decltype(st->st_ino)>((index ^ (index >> 16) ^ (index >> 32) ^ (index >> 48)) & 0xFFFF);
}

int StatPath(const char* path, struct stat* st, bool reportLink) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  // Attributes only: such a handle passes every sharing mode, even of a file held open
  // without sharing, and needs no right to the file's content.
  const std::wstring wide = WidePath(path);
  HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (reportLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (read) {
      FillStat(info, reportLink, st);
      return 0;
    }
  }
  // A file that cannot be opened at all (one being deleted, say) still has attributes; its
  // identity stays unknown (zero), which no opened file's serial number matches.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    SetErrnoFromSystem();
    return -1;
  }
  unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  FillStat(data.dwFileAttributes, size, data.ftLastWriteTime, reportLink, st);
  return 0;
}

// A listing over FindFirstFileW, handed out as a DIR of its own (never the C runtime's,
// whose names are in the ANSI code page): readdir gives each name in UTF-8.
struct WideListing {
  std::wstring pattern;  // the folder's "\\*"
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data = {};
  bool pending = false;  // data holds an entry not yet handed out
  dirent entry = {};
};

std::map<DIR*, WideListing*>& WideListings() {
  static std::map<DIR*, WideListing*> listings;
  return listings;
}

WideListing* FindListing(DIR* dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = WideListings().find(dir);
  return it == WideListings().end() ? nullptr : it->second;
}

// From the first entry again; false when the folder can no longer be listed.
bool StartListing(WideListing* listing) {
  if (listing->find != INVALID_HANDLE_VALUE) FindClose(listing->find);
  listing->find = FindFirstFileExW(listing->pattern.c_str(), FindExInfoBasic, &listing->data, FindExSearchNameMatch,
                                   nullptr, 0);
  listing->pending = listing->find != INVALID_HANDLE_VALUE;
  return listing->pending || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

namespace sys {

int Open(const char* path, int flags, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if ((flags & O_NOFOLLOW) && exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    errno = ELOOP;
    return -1;
  }
  if (flags & O_DIRECTORY) {
    if (!exists) {
      errno = ENOENT;
      return -1;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = ENOTDIR;
      return -1;
    }
    // Held open without delete sharing: the folder cannot be renamed or removed meanwhile.
    HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      SetErrnoFromSystem();
      return -1;
    }
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    const DWORD got = n ? GetFullPathNameW(wide.c_str(), n, &full[0], nullptr) : 0;
    int fd = got && got < n ? _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY) : -1;
    if (fd < 0) {
      CloseHandle(h);
      errno = EMFILE;
      return -1;
    }
    full.resize(got);
    std::string folder = FromWide(full);
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    std::lock_guard<std::mutex> lock(g_mutex);
    Folders()[fd] = Folder{folder};
    return fd;
  }
  return _wopen(wide.c_str(), (flags & ~(O_NOFOLLOW | O_DIRECTORY)) | _O_BINARY, mode ? _S_IREAD | _S_IWRITE : 0);
}

FILE* Fopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(WidePath(path).c_str(), ToWide(mode).c_str());
}

void RewindDir(DIR* dir) {
  if (WideListing* listing = FindListing(dir)) StartListing(listing);
}

dirent* ReadDir(DIR* dir) {
  WideListing* listing = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = WideListings().find(dir);
    if (it == WideListings().end()) {
      errno = EBADF;
      return nullptr;
    }
    listing = it->second;
  }
  for (;;) {
    if (!listing->pending && (listing->find == INVALID_HANDLE_VALUE || !FindNextFileW(listing->find, &listing->data)))
      return nullptr;
    listing->pending = false;
    const std::string name = FromWide(listing->data.cFileName);
    // A name longer than dirent holds cannot be named back: it is passed over.
    if (name.size() >= sizeof listing->entry.d_name) continue;
    std::memcpy(listing->entry.d_name, name.c_str(), name.size() + 1);
    listing->entry.d_namlen = static_cast<decltype(listing->entry.d_namlen)>(name.size());
    return &listing->entry;
  }
}

int CloseDir(DIR* dir) {
  if (!dir) return -1;
  int fd = -1;
  WideListing* listing = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Listings().find(dir);
    if (it != Listings().end()) {
      fd = it->second;
      Listings().erase(it);
    }
    auto wide = WideListings().find(dir);
    if (wide != WideListings().end()) {
      listing = wide->second;
      WideListings().erase(wide);
    }
  }
  int rc = 0;
  if (listing) {
    if (listing->find != INVALID_HANDLE_VALUE) FindClose(listing->find);
    delete listing;
    delete[] reinterpret_cast<char*>(dir);
  } else {
    rc = closedir(dir);
  }
  if (fd >= 0) Close(fd);
  return rc;
}

int Rename(const char* from, const char* to) {
  if (!from || !to || !MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    SetErrnoFromSystem();
    return -1;
  }
  return 0;
}

int Close(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Folders().erase(fd);
  }
  return _close(fd);
}

int FileStat(int fd, struct stat* st) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) {
    errno = EBADF;
    return -1;
  }
  FillStat(info, false, st);
  return 0;
}

int Fcntl(int fd, int command, long) {
  if (command == F_DUPFD_CLOEXEC) {
    std::string folder;
    if (FolderPath(fd, &folder)) return Open(folder.c_str(), O_DIRECTORY | O_RDONLY);
    return _dup(fd);
  }
  if (_get_osfhandle(fd) == -1) {
    errno = EBADF;
    return -1;
  }
  return 0;  // descriptor flags: this program's descriptors are never inherited anyway
}

int OpenAt(int dirFd, const char* name, int flags, int mode) {
  std::string path;
  if (!Join(dirFd, name, &path)) return -1;
  return Open(path.c_str(), flags, mode);
}

int FileStatAt(int dirFd, const char* name, struct stat* st, int flags) {
  std::string path;
  if (!Join(dirFd, name, &path)) return -1;
  return StatPath(path.c_str(), st, flags & AT_SYMLINK_NOFOLLOW);
}

int UnlinkAt(int dirFd, const char* name, int flags) {
  std::string path;
  if (!Join(dirFd, name, &path)) return -1;
  // Removing a link or junction removes it, never what it points at.
  const std::wstring wide = WidePath(path);
  if (!((flags & AT_REMOVEDIR) ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str()))) {
    SetErrnoFromSystem();
    return -1;
  }
  return 0;
}

int MkdirAt(int dirFd, const char* name, int) {
  std::string path;
  if (!Join(dirFd, name, &path)) return -1;
  if (!CreateDirectoryW(WidePath(path).c_str(), nullptr)) {
    SetErrnoFromSystem();
    return -1;
  }
  return 0;
}

DIR* FdOpenDir(int fd) {
  std::string folder;
  if (!FolderPath(fd, &folder)) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto* listing = new WideListing;
  listing->pattern = WidePath(folder + "\\*");
  if (!StartListing(listing)) {
    SetErrnoFromSystem();
    delete listing;
    return nullptr;
  }
  // A token these calls know the listing by; ReadDir and CloseDir take it.
  DIR* dir = reinterpret_cast<DIR*>(new char[1]);
  std::lock_guard<std::mutex> lock(g_mutex);
  Listings()[dir] = fd;
  WideListings()[dir] = listing;
  return dir;
}

int LinkStat(const char* path, struct stat* st) { return StatPath(path, st, true); }
int RenameAt2(int, const char*, int, const char*, unsigned) {
  errno = EINVAL;
  return -1;
}

// The X's at the end become random letters; the file is made exclusively, for us alone.
int Mkostemp(char* pattern, int flags) {
  const size_t length = pattern ? std::strlen(pattern) : 0;
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (!RandomBytes(random, sizeof random)) break;
    for (int i = 0; i < 6; ++i) pattern[length - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    int fd = _wopen(WidePath(pattern).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | (flags & _O_NOINHERIT),
                    _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int Fchmod(int, int) { return 0; }
int Fchown(int, uid_t, gid_t) { return 0; }

int Fsync(int fd) {
  std::string folder;
  if (FolderPath(fd, &folder)) return 0;
  return _commit(fd);
}

uid_t Geteuid() { return 0; }
gid_t Getegid() { return 0; }

// One lock per descriptor, as flock has it. LockFileEx stacks locks of one handle instead,
// and the handle's own shared lock stands in the way of its exclusive one; so a descriptor's
// lock is let go before another is taken. As with flock, the change is not atomic: when the
// new lock is refused, the descriptor holds none.
int Flock(int fd, int operation) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED whole = {};
  // Nothing held is no failure (ERROR_NOT_LOCKED).
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
  if (operation & LOCK_UN) return 0;
  whole = OVERLAPPED{};
  if (!LockFileEx(h, ((operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                         ((operation & LOCK_NB) ? LOCKFILE_FAIL_IMMEDIATELY : 0),
                  0, MAXDWORD, MAXDWORD, &whole)) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return 0;
}

char* RealPath(const char* path, char* resolved) {
  if (!path) return nullptr;
  wchar_t* full = _wfullpath(nullptr, ToWide(path).c_str(), 0);
  if (!full) return nullptr;
  const std::string text = FromWide(full);
  free(full);
  if (resolved) {
    if (text.size() >= MAX_PATH) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    std::memcpy(resolved, text.c_str(), text.size() + 1);
    return resolved;
  }
  return strdup(text.c_str());
}

int Mkdir(const char* path, int) { return path ? _wmkdir(WidePath(path).c_str()) : -1; }

int Uname(utsname* name) {
  std::memset(name, 0, sizeof *name);
  // The real version (RtlGetVersion): GetVersionEx says 6.2 on Windows 10 and 11 to a
  // program without a compatibility manifest.
  unsigned major = 0, minor = 0, build = 0;
  RealWindowsVersion(&major, &minor, &build);
  std::snprintf(name->sysname, sizeof name->sysname, "Windows");
  DWORD size = sizeof name->nodename;
  GetComputerNameA(name->nodename, &size);
  std::snprintf(name->release, sizeof name->release, "%u.%u.%u", major, minor, build);
  std::snprintf(name->machine, sizeof name->machine, "x86_64");
  return 0;
}

ssize_t GetLine(char** line, size_t* capacity, FILE* stream) {
  if (!line || !capacity || !stream) {
    errno = EINVAL;
    return -1;
  }
  size_t length = 0;
  int c;
  while ((c = std::fgetc(stream)) != EOF) {
    if (length + 2 > *capacity || !*line) {
      size_t grown = *capacity ? *capacity * 2 : 128;
      char* bigger = static_cast<char*>(std::realloc(*line, grown));
      if (!bigger) {
        errno = ENOMEM;
        return -1;
      }
      *line = bigger;
      *capacity = grown;
    }
    (*line)[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) return -1;
  (*line)[length] = 0;
  return static_cast<ssize_t>(length);
}

struct tm* LocalTime(const time_t* when, struct tm* out) { return localtime_s(out, when) == 0 ? out : nullptr; }

}  // namespace sys
