#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
  for (const Case& c : cases) {
    if (c.variableSet) setenv("PELLANOR_DEBUG_OUTPUT", copy.c_str(), 1);
    else unsetenv("PELLANOR_DEBUG_OUTPUT");
    remove(copy.c_str());
    DebugOutput("first");
    DebugOutput("\tsecond\n");
    DebugOutput(nullptr);
    EXPECT_EQ(TempWorld::ReadFile(copy), c.expected) << c.variableSet;
  }
  unsetenv("PELLANOR_DEBUG_OUTPUT");
}

// A warning is one line on standard error when that is a terminal, and none otherwise (a
// desktop start's error stream goes to the session log, which the journal holds anyway).
TEST(DebugOutput, WarningIsOneLineOnTheStartingTerminal) {
  struct Case {
    bool terminal;
    std::string expected;
  } cases[] = {{true, "pellanor-launcher: Login failed: no answer, server h:80, status 501\r\n"}, {false, ""}};
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int saved = dup(STDERR_FILENO);
    dup2(c.terminal ? slave : pipeFds[1], STDERR_FILENO);
    WarningOutput("Login failed: no answer, server h:80, status 501");
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(slave);
    close(pipeFds[1]);
    std::string got;
    char buf[256];
    const int readFrom = c.terminal ? master : pipeFds[0];
    fcntl(readFrom, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(readFrom, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(master);
    close(pipeFds[0]);
    EXPECT_EQ(got, c.expected) << c.terminal;
  }
}

TEST(MessagePump, DoesNothingWithoutADisplayConnection) {
  // No display was opened by this program: the pump must neither open one nor block.
  PumpPendingMessages();
  PumpPendingMessages();
  SUCCEED();
}

}  // namespace
