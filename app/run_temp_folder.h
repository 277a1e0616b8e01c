// The run's temporary folder "_plntmp/<start second>/" under the user data folder.
//
// Every run holds an exclusive lock on a lock file inside its own subfolder while it lives,
// so that the clean-up at exit can tell folders of runs still going (whose installer may
// still be running from them) from folders left behind: it removes only the subfolders
// whose lock it can take, its own included. A run started within the same second as one
// still going takes "<second>-2/" (then "-3", ...) instead of sharing its folder.
#pragma once

#include <string>

inline constexpr const char* kTempRootName = "_plntmp";
inline constexpr const char* kRunLockName = ".lock";

class RunTempFolder {
 public:
  RunTempFolder() = default;
  ~RunTempFolder();
  RunTempFolder(const RunTempFolder&) = delete;
  RunTempFolder& operator=(const RunTempFolder&) = delete;

  // Creates userDataFolder + "_plntmp/" and its subfolder named after seconds, and locks
  // it. Failures are not fatal: Path() is set whatever happens (later steps that need the
  // folder fail on their own), and the result says whether the lock is held.
  bool Create(const std::string& userDataFolder, long long seconds);
  const std::string& Root() const { return root_; }  // ends with "/"
  const std::string& Path() const { return path_; }  // ends with "/"
  bool Locked() const { return lockFd_ >= 0; }
  // True when this run holds its folder's lock exclusively (it always does once locked).
  bool TryExclusive();
  void Release();

 private:
  std::string root_;
  std::string path_;
  int lockFd_ = -1;
};

// Removes every subfolder of root whose lock can be taken (a subfolder without a lock file
// belongs to no live run), and the files lying directly in root; then root itself when it
// is empty. own, when given, is this run's folder: its lock is upgraded rather than taken
// anew, and released. Returns the number of subfolders left because another run holds them.
int RemoveUnusedRunFolders(const std::string& root, RunTempFolder* own);

// The run's folder, held from the dialog's construction to the clean-up at exit.
RunTempFolder& TheRunTempFolder();
