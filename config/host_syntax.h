// The forms a service host may take in the settings, checked where they are set (the shop's
// build values and launcher.ini): "host", "host:port" or "https://host[:port]". Each
// problem is a sentence that says what to write instead; empty when the value is usable.
#pragma once

#include <string>

std::string HostProblem(const std::string& value);

// The numbered switch host: at most one "%d" (none: every number names the same host), and
// a host once the number is in.
std::string SwitchPatternProblem(const std::string& pattern);
