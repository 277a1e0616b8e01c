// The debugger output: syslog at debug priority.
#pragma once

void DebugOutput(const char* text);
// The same at warning priority; its copy (see the source) carries the prefix "warning: ".
void WarningOutput(const char* text);
