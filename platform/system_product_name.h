// The system's own name for itself, where it keeps one (Windows: the registry's product
// name, told apart by build between Windows 10 and 11); empty where it does not (Linux,
// whose description comes from os-release).
#pragma once

#include <string>

std::string SystemProductName();
