#include "testkit/world_layout.h"

#include <unistd.h>

#include "config/folder_layout.h"
#include "config/ini_file.h"

WorldLayout::WorldLayout(const TempWorld& world) {
  SetupLayout(0, nullptr, true);  // user data and logs folders from XDG_DATA_HOME
  FolderLayout& layout = Layout();
  layout.ProgramDir = world.ProgramDir();
  layout.ProgramFolder = world.ProgramDir();
  layout.AppRoot = world.ProgramDir();
  layout.ManagerFolder = world.ProgramDir();
  std::string base = world.ProgramDir() + "settings";
  for (IniFile* ini : {&ReaderIni(), &ClientIni(), &ServicesIni(), &WebServicesIni()}) ini->SetBaseFolder(base.c_str());
  if (chdir(world.ProgramDir().c_str()) != 0) return;
}

WorldLayout::~WorldLayout() { ReleaseLayout(); }
