// The lock every writer of the launcher holds from loading a shared settings file to
// replacing it, so that two writers never lose each other's keys: an advisory flock on a
// lock file beside the settings folder ("<folder>.lock"). Waiting is bounded and in the
// kernel's queue; a holder keeps it for one load and one replace. Within the process the lock is shared, so a
// writer that already holds it (a batch of changes) never waits for itself.
#pragma once

#include <string>

class SettingsLock {
 public:
  static constexpr int kWaitMs = 5000;

  // The lock file that guards the files of a settings folder.
  static std::string PathFor(const std::string& settingsFolder);

  explicit SettingsLock(std::string lockPath);
  ~SettingsLock();  // releases the lock when held
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // False when the lock file cannot be opened or another process keeps the lock longer
  // than waitMs.
  bool Acquire(int waitMs = kWaitMs);
  void Release();
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_ = false;
};
