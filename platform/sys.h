// The file-system calls the shared sources make, by one name on both systems. On Linux each
// is the POSIX call of that name (platform/sys.cpp); on Windows (platform/win32/sys.cpp) they
// mean:
//
// - Folders are opened as descriptors (O_DIRECTORY): the descriptor stands for the folder's
//   full path, and the *At calls work relative to it. Windows cannot rename or remove a
//   folder that a process has open; the descriptor holds the folder open (no delete
//   sharing) for as long as it lives, so what the path names cannot change meanwhile.
// - O_NOFOLLOW and AT_SYMLINK_NOFOLLOW refuse (ELOOP) or report (S_IFLNK) a reparse point
//   (a symbolic link or junction) at the last component, as Linux does for a link.
// - Owners and modes: a folder of the user's profile is private by its inherited ACL (the
//   user, SYSTEM and administrators only), which is what mode 0700 and the owner check ask
//   for on Linux. FileStat reports such files as the user's own with no group or other bits;
//   Fchmod and Fchown change nothing.
// - Flock is LockFileEx on the whole file, one lock per descriptor; Fsync is _commit
//   (folders: nothing to flush).
// - FileStat and FileStatAt report a file's identity (st_dev, st_ino) from the volume serial
//   number and the file index, so "is this still the file I opened?" compares as on Linux.
// - Paths are UTF-8 everywhere in the program: every call taking one takes it so.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#ifdef _WIN32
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
#else
#include <sys/file.h>
#include <sys/utsname.h>
#endif

namespace sys {

int Open(const char* path, int flags, int mode = 0);
int Close(int fd);
int FileStat(int fd, struct stat* st);
int Fcntl(int fd, int command, long argument = 0);
FILE* Fopen(const char* path, const char* mode);
// Replaces an existing target, as POSIX rename does (Windows' own refuses one).
int Rename(const char* from, const char* to);

int OpenAt(int dirFd, const char* name, int flags, int mode = 0);
int FileStatAt(int dirFd, const char* name, struct stat* st, int flags);
int UnlinkAt(int dirFd, const char* name, int flags);
int MkdirAt(int dirFd, const char* name, int mode);
int Mkdir(const char* path, int mode);
int LinkStat(const char* path, struct stat* st);
// No exchange of two names on Windows: always EINVAL, so callers take their rename path.
int RenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int Mkostemp(char* pattern, int flags);
char* RealPath(const char* path, char* resolved);

// A listing of the folder fd; CloseDir closes fd too.
DIR* FdOpenDir(int fd);
dirent* ReadDir(DIR* dir);
void RewindDir(DIR* dir);
int CloseDir(DIR* dir);

int Fchmod(int fd, int mode);
int Fchown(int fd, uid_t owner, gid_t group);
int Fsync(int fd);
int Flock(int fd, int operation);
uid_t Geteuid();
gid_t Getegid();

int Uname(utsname* name);
ssize_t GetLine(char** line, size_t* capacity, FILE* stream);
struct tm* LocalTime(const time_t* when, struct tm* out);

}  // namespace sys
