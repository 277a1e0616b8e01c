/*
 * Builds a path that works only while folderFd stays open.
 */
#include "platform/folder_path.h"

std::string PathInOpenFolder(int folderFd, const std::string& /*folderPath*/, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}
