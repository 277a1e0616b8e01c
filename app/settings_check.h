// The "--check-settings" report: what this program folder's launcher would use to reach the
// service and to trust an installer, and whether each of it is usable.
#pragma once

#include <string>

struct SettingsReport {
  std::string text;     // lines for the terminal, each ending with "\n"
  bool usable = false;  // false when any host, the key, the anchors or the publisher is unusable
};

// Reads launcher.ini and client.ini through the folder layout, which must be set up.
SettingsReport CheckSettings();
