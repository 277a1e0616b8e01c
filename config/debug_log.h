// Switching the debug log "ManagerDebug.LOG" on from the client settings.
#pragma once

class LogChannel;

// Silences the channel, then, when client.ini [section] "debug" is at least level, gives it
// the debug-file flags and opens "<logs folder>/<fileName>.LOG". True when switched on (even
// when the file could not be opened).
bool EnableDebugLog(LogChannel& channel, const char* section, int level, const char* fileName);
