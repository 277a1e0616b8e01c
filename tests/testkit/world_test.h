// The fixture of a test that needs nothing but a throw-away world of its own: a file's
// suite takes it as "using IniEngine = WorldTest;" and its TEST_Fs use `world`.
#pragma once

#include <gtest/gtest.h>

#include "testkit/temp_world.h"

class WorldTest : public ::testing::Test {
 protected:
  TempWorld world;
};
