// The logs folder is made when the debug log is switched on: support asks a customer to set
// "Debug=1" and expects the log to appear, not to make a folder by hand first.
#pragma once

#include <string>

// When client.ini "Manager"/"Debug" is not 0, creates the logs folder and any missing
// folder above it inside the user data folder, each private (0700). An existing folder is
// left as it is. True when the folder exists afterwards and is the user's private one.
bool PrepareLogsFolder();

// The path of the log file name in the logs folder, through that folder as it was opened
// and checked (pellanor/logs below the user data folder, no link, the user's, writable by
// nobody else; made as PrepareLogsFolder makes it): nothing planted later can redirect a
// log. Empty when the folder is missing or refused; a refusal is said on the debugger
// output.
std::string LogFilePath(const std::string& name);
