// The description of one file to receive from the service's update area.
#pragma once

#include <cstddef>

struct CatEntry {
  static constexpr size_t kPathSize = 1024;

  // Name on the service side; may hold folder parts separated by "/". Its file-name part
  // is cleaned of characters no file name may hold.
  char fileName[kPathSize] = {};
  // Full local path; empty: the reception puts the file under folder.
  char destination[kPathSize] = {};
  // Folder (ending with "/") that receives the file when no destination is given; empty:
  // the application root.
  char folder[kPathSize] = {};

  void SetFileName(const char* name);
  void SetDestination(const char* path);
  void SetFolder(const char* path);
  bool HasDestination() const { return destination[0] != '\0'; }
};
