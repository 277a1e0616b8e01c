// The "--verify-installer FILE" report: the verdict the launcher would give the installer
// FILE under this program folder's settings (publisher, trust anchors), without running it.
// For a shop to check its signed installer before shipping it, and for support.
#pragma once

#include <string>

struct InstallerReport {
  std::string text;         // lines for the terminal, each ending with "\n"
  bool wouldRun = false;    // true when the launcher would start this installer
};

// Reads launcher.ini through the folder layout, which must be set up.
InstallerReport CheckInstallerFile(const std::string& path);
