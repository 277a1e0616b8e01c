// The POSIX calls the shared sources (support/ config/ http/ download/ service/) make, on
// Windows. The Windows build includes this header ahead of every shared source, so the same
// sources compile for both systems. What the calls mean here:
//
// - Folders are opened as descriptors (O_DIRECTORY): the descriptor stands for the folder's
//   full path, and the *at calls work relative to it. Windows cannot rename or remove a
//   folder that a process has open; the descriptor holds the folder open (no delete
//   sharing) for as long as it lives, so what the path names cannot change meanwhile.
// - O_NOFOLLOW and AT_SYMLINK_NOFOLLOW refuse (ELOOP) or report (S_IFLNK) a reparse point
//   (a symbolic link or junction) at the last component, as Linux does for a link.
// - Owners and modes: a folder of the user's profile is private by its inherited ACL (the
//   user, SYSTEM and administrators only), which is what mode 0700 and the owner check ask
//   for on Linux. stat reports such files as the user's own with no group or other bits;
//   fchmod and fchown change nothing.
// - flock is LockFileEx on the whole file, one lock per descriptor; fsync is _commit
//   (folders: nothing to flush).
// - fstat and fstatat report a file's identity (st_dev, st_ino) from the volume serial number
//   and the file index, so "is this still the file I opened?" compares as on Linux.
#pragma once

#ifdef __cplusplus

#include <windows.h>
#include <direct.h>
#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Every standard header that declares an open or close member comes in before the macros
// below, so only calls in the shared sources themselves are redirected.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <ctime>
#include <deque>
#include <iterator>
#include <limits>
#include <list>
#include <numeric>
#include <optional>
#include <random>
#include <regex>
#include <string_view>
#include <tuple>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#undef MessageBox  // the program's own functions of these names
#undef FindResource

// open() flags Windows lacks; O_CLOEXEC is the C runtime's "not inherited".
#define O_CLOEXEC _O_NOINHERIT
#define O_NOFOLLOW 0x01000000
#define O_DIRECTORY 0x02000000
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define RENAME_EXCHANGE 2
#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define F_DUPFD_CLOEXEC 1030
#define FD_CLOEXEC 1
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#endif
#ifndef S_IRWXG
#define S_IRWXG 0070
#define S_IRGRP 0040
#define S_IWGRP 0020
#define S_IXGRP 0010
#define S_IRWXO 0007
#define S_IROTH 0004
#define S_IWOTH 0002
#define S_IXOTH 0001
#endif

typedef int uid_t;
typedef int gid_t;

struct utsname {
  char sysname[65];
  char nodename[65];
  char release[65];
  char version[65];
  char machine[65];
};

namespace posix_facade {
int Open(const char* path, int flags, int mode = 0);
int Close(int fd);
int FileStat(int fd, struct stat* st);
int PathStat(const char* path, struct stat* st);
int Fcntl(int fd, int command, long argument = 0);
int CloseDir(DIR* dir);
int Rename(const char* from, const char* to);
// Paths are UTF-8 everywhere in the program: these take them so, as every call above does.
FILE* Fopen(const char* path, const char* mode);
dirent* ReadDir(DIR* dir);
void RewindDir(DIR* dir);
}  // namespace posix_facade
// So that std::rename in a shared source reaches the facade too.
namespace std {
namespace posix_facade = ::posix_facade;
}

// The descriptor calls go through the facade, which knows the folder descriptors.
#define open(...) posix_facade::Open(__VA_ARGS__)
#define close(fd) posix_facade::Close(fd)
#define fstat(fd, st) posix_facade::FileStat(fd, st)
#define fcntl(...) posix_facade::Fcntl(__VA_ARGS__)
#define closedir(dir) posix_facade::CloseDir(dir)
#define readdir(dir) posix_facade::ReadDir(dir)
#define rewinddir(dir) posix_facade::RewindDir(dir)
#define fopen(path, mode) posix_facade::Fopen(path, mode)
// Windows' own rename refuses an existing target; POSIX replaces it, and so does this one.
#define rename(from, to) posix_facade::Rename(from, to)

int openat(int dirFd, const char* name, int flags, int mode = 0);
int fstatat(int dirFd, const char* name, struct stat* st, int flags);
int unlinkat(int dirFd, const char* name, int flags);
int mkdirat(int dirFd, const char* name, int mode);
DIR* fdopendir(int fd);  // the C runtime's listing of the folder; closedir closes fd too
int lstat(const char* path, struct stat* st);
// No exchange of two names on Windows: always EINVAL, so callers take their rename path.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int mkostemp(char* pattern, int flags);
int fchmod(int fd, int mode);
int fchown(int fd, uid_t owner, gid_t group);
int fsync(int fd);
uid_t geteuid();
gid_t getegid();
int flock(int fd, int operation);
int kill(int pid, int signal);
char* realpath(const char* path, char* resolved);
ssize_t readlink(const char* path, char* buffer, size_t size);
int mkdir(const char* path, int mode);
int uname(utsname* name);
ssize_t getline(char** line, size_t* capacity, FILE* stream);
struct tm* localtime_r(const time_t* when, struct tm* out);
struct tm* gmtime_r(const time_t* when, struct tm* out);

#endif  // __cplusplus
