// A folder of the test's own in the Windows temporary folder, emptied of anything an
// earlier run left there; not created.
#pragma once

#include <windows.h>

#include <string>

#include "support/private_folder.h"

// The Windows temporary folder, ending with a backslash.
inline std::string TempFolder() {
  char folder[MAX_PATH + 1];
  GetTempPathA(sizeof folder, folder);
  return folder;
}

inline std::string FreshTempFolder(const std::string& prefix) {
  std::string folder = TempFolder() + prefix + std::to_string(GetCurrentProcessId());
  RemoveTreeAtPath(folder);
  return folder;
}
