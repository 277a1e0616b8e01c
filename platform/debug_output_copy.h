// The file copy of the debugger output, the same on every platform.
#pragma once

// When the environment variable "PELLANOR_DEBUG_OUTPUT" names a file, appends prefix and
// text to it exactly as sent (no line end added). Tests read the debugger output this way,
// and the secrets audit scans it, without a debugger or system log.
void AppendDebugOutputCopy(const char* prefix, const char* text);
