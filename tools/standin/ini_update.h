// Sets keys of one section of an INI file and keeps every other line (comments, other
// sections and keys, their order). Section and key names match without regard to case.
// The file is written with CR LF line ends, through a temporary file renamed over it.
#pragma once

#include <string>
#include <utility>
#include <vector>

using IniValues = std::vector<std::pair<std::string, std::string>>;

bool UpdateIniSection(const std::string& path, const std::string& section, const IniValues& values,
                      std::string* error);
