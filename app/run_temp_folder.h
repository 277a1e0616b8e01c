// The run's temporary folder "_plntmp/<start second>/" under the user data folder.
//
// Every run holds a shared lock on a lock file inside its own subfolder while it lives,
// so that the clean-up at exit can tell folders of runs still going (whose installer may
// still be running from them) from folders left behind: it removes only the subfolders
// whose lock it can take exclusively, its own included. Two runs started within the same
// second share one subfolder and both hold its lock.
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
  // Upgrades the shared lock to an exclusive one without waiting: true when no other run
  // shares the folder.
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
