// See sys.h: on Linux each call is the POSIX one.
#include "platform/sys.h"

#include <stdlib.h>

namespace sys {

int Open(const char* path, int flags, int mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
int Close(int fd) { return ::close(fd); }
int FileStat(int fd, struct stat* st) { return ::fstat(fd, st); }
int Fcntl(int fd, int command, long argument) { return ::fcntl(fd, command, argument); }
FILE* Fopen(const char* path, const char* mode) { return ::fopen(path, mode); }
int Rename(const char* from, const char* to) { return ::rename(from, to); }

int OpenAt(int dirFd, const char* name, int flags, int mode) {
  return ::openat(dirFd, name, flags, static_cast<mode_t>(mode));
}
int FileStatAt(int dirFd, const char* name, struct stat* st, int flags) { return ::fstatat(dirFd, name, st, flags); }
int UnlinkAt(int dirFd, const char* name, int flags) { return ::unlinkat(dirFd, name, flags); }
int MkdirAt(int dirFd, const char* name, int mode) { return ::mkdirat(dirFd, name, static_cast<mode_t>(mode)); }
int Mkdir(const char* path, int mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }
int LinkStat(const char* path, struct stat* st) { return ::lstat(path, st); }
int RenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return ::renameat2(fromDir, from, toDir, to, flags);
}
int Mkostemp(char* pattern, int flags) { return ::mkostemp(pattern, flags); }
char* RealPath(const char* path, char* resolved) { return ::realpath(path, resolved); }

DIR* FdOpenDir(int fd) { return ::fdopendir(fd); }
dirent* ReadDir(DIR* dir) { return ::readdir(dir); }
void RewindDir(DIR* dir) { ::rewinddir(dir); }
int CloseDir(DIR* dir) { return ::closedir(dir); }

int Fchmod(int fd, int mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
int Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int Fsync(int fd) { return ::fsync(fd); }
int Flock(int fd, int operation) { return ::flock(fd, operation); }
uid_t Geteuid() { return ::geteuid(); }
gid_t Getegid() { return ::getegid(); }

int Uname(utsname* name) { return ::uname(name); }
ssize_t GetLine(char** line, size_t* capacity, FILE* stream) { return ::getline(line, capacity, stream); }
struct tm* LocalTime(const time_t* when, struct tm* out) { return ::localtime_r(when, out); }

}  // namespace sys
