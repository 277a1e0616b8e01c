#include "download/cat_entry.h"

#include "http/service_client.h"
#include "support/file_utils.h"

void CatEntry::SetFileName(const char* name) {
  CopyField(fileName, sizeof fileName, name);
  if (fileName[0]) CleanFileName(fileName, sizeof fileName);
}

void CatEntry::SetDestination(const char* path) { CopyField(destination, sizeof destination, path); }

void CatEntry::SetFolder(const char* path) { CopyField(folder, sizeof folder, path); }
