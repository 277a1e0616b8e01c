#include "platform/memory_file_system.h"

#include <linux/magic.h>
#include <sys/vfs.h>

bool OnMemoryFileSystem(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}
