// Points the process-wide folder layout at a TempWorld: its program folder becomes the
// program, application and manager folder (settings/ beside it holds the base copies), its
// data home the user data folder, so launcher.ini, client.ini and services.ini of the test
// are the world's own.
#pragma once

#include "testkit/temp_world.h"

class WorldLayout {
 public:
  explicit WorldLayout(const TempWorld& world);
  ~WorldLayout();
  WorldLayout(const WorldLayout&) = delete;
  WorldLayout& operator=(const WorldLayout&) = delete;
};
