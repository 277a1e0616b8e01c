// Folders of the launcher's own, worked on through descriptors.
//
// A folder that another local user could write into, or a link planted where one of our
// folders belongs, would let that user redirect what the launcher writes or removes. So a
// folder is opened once without following a link, checked (a folder, owned by this user,
// writable by nobody else), and from then on every file and removal is made relative to its
// descriptor: nothing renamed or planted later can send a write or a removal elsewhere.
#pragma once

#include <string>
#include <vector>

#include "platform/unique_fd.h"

enum class FolderCheck {
  Ok,
  Missing,     // nothing of that name
  NotAFolder,  // a link, a file or anything else in the folder's place
  NotOwned,    // a folder of another user
  Shared,      // a folder that group or others may write into
  Exists,      // a fresh folder was asked for and the name is taken
  Failed,      // the system refused (permissions, no room, name too long)
};

// Short reason for the debug log ("a link or not a folder", "owned by another user", ...).
const char* FolderCheckText(FolderCheck check);

// Checks an open folder: a folder, owned by this user, and writable by neither group nor
// others.
FolderCheck CheckPrivateFolder(int fd);

// Opens name inside the folder parentFd (AT_FDCWD: name is a path) without following a link
// in its last component, and checks it as above. On Ok *folder holds it.
FolderCheck OpenPrivateFolder(int parentFd, const std::string& name, UniqueFd* folder);

// Creates name inside parentFd with mode 0700 whatever the umask and opens it as above. With
// mustBeNew the folder must be made by this call (Exists when the name is taken); without
// it an existing folder is opened and checked.
FolderCheck MakePrivateFolder(int parentFd, const std::string& name, bool mustBeNew, UniqueFd* folder);

// The launcher's own folders below a folder of the user's choice: base is opened as it is
// (a link there is the user's own), then each of names inside the previous one, each
// opened and checked as OpenPrivateFolder does; with create, a missing one is made as
// MakePrivateFolder makes it. On Ok *folder holds the last one; otherwise *why (when given)
// names the folder refused and the reason.
FolderCheck OpenPrivateFolderChain(const std::string& base, const std::vector<std::string>& names, bool create,
                                   UniqueFd* folder, std::string* why = nullptr);

// Creates name inside folderFd as a new file, readable and writable by its owner only,
// never following or reusing whatever lies at that name. Returns the descriptor or -1.
int CreatePrivateFileAt(int folderFd, const std::string& name, int flags);

// Removes everything inside the open folder, never following a link: a link is removed as
// a link, a sub-folder is opened without following and emptied through its own descriptor.
void ClearFolderAt(int folderFd);

// Removes name inside parentFd: a folder with all its content, or a file or link.
void RemoveTreeAt(int parentFd, const std::string& name);

// Same as the path form of RemoveTreeAt: the last component of path is never followed.
void RemoveTreeAtPath(const std::string& path);
