// The debugger output: syslog at debug priority.
#pragma once

void DebugOutput(const char* text);
