#include "platform/folder_path.h"

std::string PathInOpenFolder(int /*folderFd*/, const std::string& folderPath, const std::string& name) {
  return folderPath.empty() || folderPath.back() == '/' || folderPath.back() == '\\' ? folderPath + name
                                                                                        : folderPath + "/" + name;
}
