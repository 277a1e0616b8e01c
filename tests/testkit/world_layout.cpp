#include "testkit/world_layout.h"

#include <unistd.h>

#include "config/folder_layout.h"

WorldLayout::WorldLayout(const TempWorld& world) {
  SetupLayout(0, nullptr, true);  // user data and logs folders from XDG_DATA_HOME
  UseProgramFolder(world.ProgramDir());
  if (chdir(world.ProgramDir().c_str()) != 0) return;
}

WorldLayout::~WorldLayout() { ReleaseLayout(); }
