// A private world for one fuzzing process: HOME and XDG_DATA_HOME point into a fresh
// temporary folder, and the process-wide folder layout (program folder, user data with its
// settings folder, logs) lives inside it. No target ever touches the real user's folders.
// The folder is removed when the process exits normally.
#pragma once

#include <string>

class FuzzHome {
 public:
  // Created on first use; every later call returns the same world.
  static const FuzzHome& Get();

  const std::string& Root() const { return root_; }
  const std::string& ProgramDir() const { return program_; }   // ends with "/"
  const std::string& SettingsDir() const { return settings_; } // user copy of the settings
  // A path inside the world for a scratch file of the target.
  std::string Scratch(const char* name) const { return root_ + "/" + name; }

 private:
  FuzzHome();
  std::string root_, program_, settings_;
};
