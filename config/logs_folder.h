// The logs folder is made when the debug log is switched on: support asks a customer to set
// "Debug=1" and expects the log to appear, not to make a folder by hand first.
#pragma once

// When client.ini "Manager"/"Debug" is not 0, creates the logs folder and any missing
// folder above it inside the user data folder, each private (0700). An existing folder is
// left as it is. True when the folder exists afterwards.
bool PrepareLogsFolder();
