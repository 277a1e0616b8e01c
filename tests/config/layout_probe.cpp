// Runs the folder set-up in its own process, from wherever a test copied it, and prints the
// resolved values as "name=value" lines for the test to check.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config/folder_layout.h"
#include "config/ini_file.h"

namespace {
void Print(const char* name, const std::string& value) { printf("%s=%s\n", name, value.c_str()); }
}  // namespace

int main() {
  SetupLayout(0, nullptr, true);
  const FolderLayout& l = Layout();
  Print("ModulePath", l.ModulePath);
  Print("ProgramDrive", l.ProgramDrive);
  Print("ProgramDir", l.ProgramDir);
  Print("ProgramFolder", l.ProgramFolder);
  Print("AppRoot", l.AppRoot);
  Print("ManagerFolder", l.ManagerFolder);
  Print("UserDataFolder", l.UserDataFolder);
  Print("LogsFolder", l.LogsFolder);
  char cwd[4096];
  Print("cwd", getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string());
  IniFile* files[] = {&ReaderIni(), &ClientIni(), &ServicesIni(), &WebServicesIni()};
  for (IniFile* f : files) {
    Print((f->fileName + ".user").c_str(), f->UserPath());
    Print((f->fileName + ".base").c_str(), f->BasePath());
    Print((f->fileName + ".flags").c_str(),
          std::to_string(f->noCreate) + std::to_string(f->singleFile) + std::to_string(f->privateFile));
  }
  ReleaseLayout();
  Print("released", Layout().ModulePath + Layout().UserDataFolder + Layout().LogsFolder);
  return 0;
}
