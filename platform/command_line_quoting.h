// One command line from an argument vector, quoted by the rules the Microsoft C runtime
// (and CommandLineToArgvW) splits it with, so the child gets back exactly the vector.
#pragma once

#include <string>
#include <vector>

// Arguments are separated by one space. An argument without space, tab, line end or quote
// that is not empty goes as it is; any other is put in quotes, with each quote preceded by
// a backslash and every run of backslashes before a quote (or the closing quote) doubled.
std::string QuoteCommandLine(const std::vector<std::string>& argv);
