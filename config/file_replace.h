// Whole-file reading and crash-safe replacement of small settings files: the new content
// goes to a temporary file in the same folder, which is then renamed over the old one, so a
// reader (or a crash) only ever sees the old file or the complete new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileSnapshot {
  bool exists = false;
  unsigned mode = 0;  // permission bits of the existing file
  unsigned uid = 0, gid = 0;
  std::string content;
};

// False when the path exists but cannot be read as a regular file (folder, no permission)
// or holds more than maxBytes (then nothing of it is read); a missing file is a success
// with exists == false.
bool ReadFileSnapshot(const std::string& path, FileSnapshot* snapshot, size_t maxBytes = SIZE_MAX);

// Replaces path with content, giving the file the permission bits mode. A symbolic link is
// followed, so the file it names is replaced. Success only once the new file and its name
// are on disk (the file and the folder synchronised). On failure the old file is untouched
// and no temporary file is left behind.
bool ReplaceFileAtomically(const std::string& path, const std::string& content, unsigned mode);

// Removes the temporaries that an interrupted ReplaceFileAtomically of path left beside it
// (".<name>.XXXXXX", regular files of this user; links are never followed). Only safe while
// every writer of the file is kept out, as the settings writer lock does; returns how many
// were removed.
int RemoveLeftoverTemporaries(const std::string& path);

// The permission bits a newly created file gets under the process's umask.
unsigned DefaultNewFileMode();
