#include "config/folder_layout.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "config/ini_file.h"
#include "platform/user_folders.h"

namespace {

// The executable's path is kept to this many characters, as the installer command line
// that carries it expects.
constexpr size_t kMaxModulePath = 1024;

const char* const kUserSettingsFolder = "Pellanor/settings";
const char* const kBaseSettingsFolder = "settings";
const char* const kLogsFolder = "pellanor/logs";
// Folders of earlier versions, removed from the program folder when they are empty.
const char* const kObsoleteFolders[] = {"it", "fr", "en", "images"};

struct IniObjects {
  IniFile reader, client, services, webServices;
  IniObjects() {
    reader.SetFileName("reader.ini");
    client.SetFileName("client.ini");
    services.SetFileName("services.ini");
    webServices.SetFileName("webservices.ini");
    // services.ini holds the stored accounts and their password forms.
    services.privateFile = true;
  }
};

IniObjects& Objects() {
  static IniObjects objects;
  return objects;
}

}  // namespace

FolderLayout& Layout() {
  static FolderLayout layout;
  return layout;
}

IniFile& ReaderIni() { return Objects().reader; }
IniFile& ClientIni() { return Objects().client; }
IniFile& ServicesIni() { return Objects().services; }
IniFile& WebServicesIni() { return Objects().webServices; }

void SetupLayout(int /*resourceId*/, LogChannel* /*channel*/, bool noCreate) {
  FolderLayout& l = Layout();
  l = FolderLayout();
  l.ModulePath = ModuleFileName(kMaxModulePath);
  l.ProgramDrive.clear();  // no drives on Linux
  size_t slash = l.ModulePath.rfind('/');
  l.ProgramDir = slash == std::string::npos ? std::string() : l.ModulePath.substr(0, slash + 1);
  l.ProgramFolder = l.ProgramDrive + l.ProgramDir;
  if (!l.ProgramFolder.empty() && chdir(l.ProgramFolder.c_str()) != 0) {
    // Relative paths then resolve against the starting folder; nothing else depends on it.
  }
  l.AppRoot = l.ProgramFolder;
  l.ManagerFolder = l.ProgramFolder;

  l.UserDataFolder = PerUserDataFolder();
  if (l.UserDataFolder.empty() || (l.UserDataFolder.back() != '/' && l.UserDataFolder.back() != '\\'))
    l.UserDataFolder += "/";

  IniFile* files[] = {&ReaderIni(), &ClientIni(), &ServicesIni(), &WebServicesIni()};
  const char* names[] = {"reader.ini", "client.ini", "services.ini", "webservices.ini"};
  const std::string userFolder = l.UserDataFolder + kUserSettingsFolder;
  const std::string baseFolder = l.ManagerFolder + kBaseSettingsFolder;
  for (size_t i = 0; i < 4; ++i) {
    files[i]->SetFileName(names[i]);
    files[i]->SetUserFolder(userFolder.c_str());
  }
  for (IniFile* f : files) f->SetBaseFolder(baseFolder.c_str());
  for (IniFile* f : files) f->noCreate = noCreate ? 1 : 0;
  ServicesIni().privateFile = true;

  l.LogsFolder = l.UserDataFolder + kLogsFolder;

  // rmdir removes only empty folders; one that holds files stays, and failures do not matter.
  if (!l.ProgramFolder.empty())
    for (const char* name : kObsoleteFolders) rmdir((l.ProgramFolder + name).c_str());
}

void UseProgramFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += "/";
  FolderLayout& l = Layout();
  l.ProgramDir = l.ProgramFolder = l.AppRoot = l.ManagerFolder = folder;
  const std::string baseFolder = folder + kBaseSettingsFolder;
  for (IniFile* f : {&ReaderIni(), &ClientIni(), &ServicesIni(), &WebServicesIni()}) f->SetBaseFolder(baseFolder.c_str());
}

void ReleaseLayout() { Layout() = FolderLayout(); }
