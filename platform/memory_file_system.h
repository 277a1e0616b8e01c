// Whether a folder lies on a file system held in memory (tmpfs, ramfs): a file there costs
// memory as a memory file does, so the installer is better kept only once, in its image.
#pragma once

#include <string>

bool OnMemoryFileSystem(const std::string& folder);
