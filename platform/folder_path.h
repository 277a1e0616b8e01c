// A path to a file inside a folder held open by a descriptor, that leads into that very
// folder whatever is renamed or planted around it after it was opened and checked.
#pragma once

#include <string>

// Linux goes through the descriptor itself (/proc/self/fd); on Windows the open descriptor
// keeps the folder from being renamed or removed, so its own path stays that folder's.
std::string PathInOpenFolder(int folderFd, const std::string& folderPath, const std::string& name);
