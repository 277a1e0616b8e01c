// Windows: the user's temporary folder is on disk, and the held image is a file there too.
#include "platform/memory_file_system.h"

bool OnMemoryFileSystem(const std::string&) { return false; }
