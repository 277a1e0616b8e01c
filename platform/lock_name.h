// The name a named lock goes by on every platform.
#pragma once

#include <string>

// name with every byte but letters, digits, "-", "_" and "." replaced by "_", and a leading
// "." too (no hidden lock file); "lock" when name is null or empty.
std::string CleanLockName(const char* name);
