// The debugger output: syslog at debug priority.
#pragma once

void DebugOutput(const char* text);
// The same at warning priority; its copy (see the source) carries the prefix "warning: ".
void WarningOutput(const char* text);

#include <string>
#include <vector>

// The journal's own fields of a warning, besides its message: FAILURE (the text before the
// first ": "), and for a failed request STEP (the request), HOST and STATUS.
std::vector<std::string> WarningJournalFields(const std::string& text);
