// A folder of the test's own in the Windows temporary folder, emptied of anything an
// earlier run left there; not created.
#pragma once

#include <windows.h>

#include <string>

#include "support/private_folder.h"

inline std::string FreshTempFolder(const std::string& prefix) {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + prefix + std::to_string(GetCurrentProcessId());
  RemoveTreeAtPath(folder);
  return folder;
}
