// Where the program is and where the user's own data goes, as the system names them.
#pragma once

#include <string>

// The running program's file, with "/" between folders; empty when it cannot be read. At
// most maxLength characters (longer: empty).
std::string ModuleFileName(size_t maxLength);

// The user's application-data folder without a trailing separator: on Linux $XDG_DATA_HOME
// (only when absolute, as the base-directory convention requires), else $HOME/.local/share;
// on Windows the roaming application-data known folder, with "/" between folders. Empty
// when the system names none.
std::string PerUserDataFolder();

// A path as the system's own programs write it: unchanged on Linux; on Windows with "\\"
// between folders, for a path handed to another program (the installer's "-path").
std::string NativePath(const std::string& path);
