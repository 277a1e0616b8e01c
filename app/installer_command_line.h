// The installer's command line: an argument vector, one element per option and per value,
// so that a login or password holding spaces or quotes can never add arguments.
#pragma once

#include <string>
#include <vector>

// argv[0] is the program name; "-modepw" and the password only when a password is given;
// "-saveaccount" always last.
std::vector<std::string> InstallerArguments(const std::string& programName, int shopId, const std::string& mode,
                                            const std::string& identifier, const std::string& password,
                                            const std::string& launcherPath);
// The same as one string (starting with a space, the path in double quotes), for the
// trace: the password value is left out.
std::string TracedCommandLine(const std::vector<std::string>& argv);
