// The user agent every request carries: the Manager's file version, the system's version
// numbers and its description.
#pragma once

#include <string>

// "PellanorManager/%d.%d.%d.%d (WIN.%d.%d; %s)"; the version parts are 0.0.0.0 when the
// Manager's version cannot be found.
std::string UserAgent();
// The same text from given parts, for tests.
std::string FormatUserAgent(const int version[4], int osMajor, int osMinor, const std::string& osDescription);
