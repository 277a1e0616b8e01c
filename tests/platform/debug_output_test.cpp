/*
 * Checks that DebugOutput adds each text unchanged to the file an environment variable names, and
 * that the message pump returns when no display is open.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/message_pump.h"
#include "testkit/temp_world.h"

namespace {

TEST(DebugOutput, CopiesEachTextToTheNamedFileAsSent) {
  TempWorld world;
  const std::string copy = world.Root() + "/debug.txt";
  struct Case {
    bool variableSet;
    std::string expected;
  } cases[] = {{true, "first\tsecond\n"}, {false, ""}};
  // Both cases run in one process, so the variable has to take effect when it changes between
  // calls.
  for (const Case& c : cases) {
    if (c.variableSet) setenv("PELLANOR_DEBUG_OUTPUT", copy.c_str(), 1);
    else unsetenv("PELLANOR_DEBUG_OUTPUT");
    // Without this the first case's text would still be there for the second.
    remove(copy.c_str());
    DebugOutput("first");
    DebugOutput("\tsecond\n");
    DebugOutput(nullptr);
    EXPECT_EQ(TempWorld::ReadFile(copy), c.expected) << c.variableSet;
  }
  unsetenv("PELLANOR_DEBUG_OUTPUT");
}

TEST(MessagePump, DoesNothingWithoutADisplayConnection) {
  // No display was opened by this program: the pump must neither open one nor block.
  PumpPendingMessages();
  PumpPendingMessages();
  SUCCEED();
}

}  // namespace
