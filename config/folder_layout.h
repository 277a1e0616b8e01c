// Process-wide folder layout: where the program runs from, the per-user data folder, the
// logs folder, and the four shared settings files. Nothing here creates a folder.
#pragma once

#include <string>

class IniFile;
class LogChannel;

struct FolderLayout {
  std::string ModulePath;      // full path of the running executable
  std::string ProgramDrive;    // empty on Linux
  std::string ProgramDir;      // directory part, ends with "/"
  std::string ProgramFolder;   // drive + directory; the current directory after set-up
  std::string AppRoot;         // where files without an explicit destination are received
  std::string ManagerFolder;   // parent of the base-copy settings folder
  std::string UserDataFolder;  // $XDG_DATA_HOME or ~/.local/share, ends with "/"
  std::string LogsFolder;      // UserDataFolder + "pellanor/logs"
};

FolderLayout& Layout();
IniFile& ReaderIni();
IniFile& ClientIni();
IniFile& ServicesIni();
IniFile& WebServicesIni();

// Resolves the layout; resourceId and channel have no effect (kept for the callers). With
// noCreate (the launcher always sets it) the settings objects never create their folders.
void SetupLayout(int resourceId, LogChannel* channel, bool noCreate);
// After SetupLayout: runs from another program folder (a "/" is added when missing), which
// becomes the program, application and manager folder, with the base copies in its
// "settings" folder. For the tools and tests that run the launcher's code from elsewhere.
void UseProgramFolder(std::string folder);
void ReleaseLayout();
