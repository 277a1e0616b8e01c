// The run's temporary folder "_plntmp/<start second>/" under the user data folder.
//
// Every run holds an exclusive lock on a lock file inside its own subfolder while it lives,
// so that the clean-up at exit can tell folders of runs still going (whose installer may
// still be running from them) from folders left behind: it removes only the subfolders
// whose lock it can take, its own included. A run never settles in a folder it did not make
// itself: when "<second>/" exists already it takes "<second>-2/" (then "-3", ...).
//
// Both folders are private: made with mode 0700, opened without following a link, and
// refused unless each is a folder of this user that nobody else can write into. Everything
// in them is made and removed relative to their descriptors.
#pragma once

#include <string>

#include "support/private_folder.h"

inline constexpr const char* kTempRootName = "_plntmp";
inline constexpr const char* kRunLockName = ".lock";

class RunTempFolder {
 public:
  RunTempFolder() = default;
  ~RunTempFolder();
  RunTempFolder(const RunTempFolder&) = delete;
  RunTempFolder& operator=(const RunTempFolder&) = delete;

  // Creates userDataFolder + "_plntmp/" and a fresh subfolder named after seconds, and
  // locks it. Failures are not fatal: Path() is set whatever happens (later steps that need
  // the folder fail on their own), and the result says whether the folder can be used.
  bool Create(const std::string& userDataFolder, long long seconds);
  const std::string& Root() const { return root_; }  // ends with "/"
  const std::string& Path() const { return path_; }  // ends with "/"
  bool Locked() const { return lockFd_.Valid(); }
  // Checks again, by descriptor and by name, that both folders are still the private ones
  // this run made; why (when given) receives the reason for a refusal.
  bool Usable(std::string* why = nullptr) const;
  // Why Create refused the folders; empty when it did not.
  const std::string& Refusal() const { return refusal_; }
  int RootFd() const { return rootFd_.Get(); }
  int Fd() const { return fd_.Get(); }
  // Removes the file (or link) name from the run's folder, and only from there: nothing when
  // the folder is not usable any more. True when something was removed.
  bool RemoveFile(const std::string& name) const;
  // True when this run holds its folder's lock exclusively (it always does once locked).
  bool TryExclusive();
  void Release();

 private:
  bool Refuse(const std::string& what, FolderCheck check);

  std::string root_;
  std::string path_;
  std::string name_;  // the subfolder's own name
  std::string refusal_;
  UniqueFd rootFd_;
  UniqueFd fd_;
  UniqueFd lockFd_;
};

// Removes every subfolder of root whose lock can be taken (a subfolder without a lock file
// belongs to no live run), and the files lying directly in root; then root itself when it
// is empty. A root that is not a private folder of this user (a link, another user's, or one
// others can write) is left alone entirely. own, when given, is this run's folder: its lock
// is upgraded rather than taken anew, and released. Returns the number of subfolders left
// because another run holds them.
int RemoveUnusedRunFolders(const std::string& root, RunTempFolder* own);

// At the start of a run: removes, through the run's own root descriptor, every other run
// folder that no live run holds by its lock (those of runs that were killed), and nothing
// else. Nothing when the run's folders are not usable. Returns the number of folders left
// because a live run holds them.
int RemoveLeftRunFolders(const RunTempFolder& own);

// The run's folder, held from the dialog's construction to the clean-up at exit.
RunTempFolder& TheRunTempFolder();
