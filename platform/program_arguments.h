// The program's command line as UTF-8 text, its name first, as main() should read it: on
// Linux argv as given; on Windows the wide command line, since argv holds the ANSI code
// page's form, in which a file name outside that code page is lost.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
