/*
 * Checks the launcher's diagnostic output by its effects. One test reads back the file that an
 * environment variable names, another swaps the process's standard error for a pseudo-terminal or
 * a pipe and reads the other end, and the last compares the fields derived from a warning's text.
 * The variable and descriptor 2 belong to the whole process, so the tests clear or restore them
 * before they end.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
    // A null text must add nothing: the first case still expects just the two texts joined, with
    // no separator between them.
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
    // A new pseudo-terminal turns a written newline into "\r\n", hence the two characters that end
    // the first row.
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
    // With standard error restored, these closes drop the remaining write ends, so the loop below
    // stops once the buffered text is taken.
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

// The fields a journal entry of a warning carries beside its message, for `journalctl
// FAILURE=... STEP=...` and the like.
TEST(DebugOutput, WarningJournalFieldsTable) {
  struct Case {
    const char* text;
    // Compared in order. The first row's STEP is only what follows the inner colon, and the second
    // row's "last failed step" part yields no field.
    std::vector<std::string> fields;
  } cases[] = {
      {"Login failed: no answer from the service: SwiCheckFlags, server 127.0.0.1:8080, status 501, transport: x",
       {"FAILURE=Login failed", "STEP=SwiCheckFlags", "HOST=127.0.0.1:8080", "STATUS=501"}},
      {"Installer download failed: GetUpdate _launcher_PellanorAutoInstall.exe, server upd.x:80, status 404, last "
       "failed step StatusNot200",
       {"FAILURE=Installer download failed", "STEP=GetUpdate _launcher_PellanorAutoInstall.exe", "HOST=upd.x:80",
        "STATUS=404"}},
      {"Access request refused: RequestAccess, server h:80, status 200", {"FAILURE=Access request refused",
                                                                          "STEP=RequestAccess", "HOST=h:80", "STATUS=200"}},
      {"Installer rejected: no trailer", {"FAILURE=Installer rejected"}},
      {"no colon at all", {"FAILURE=no colon at all"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningJournalFields(c.text), c.fields) << c.text;
}

}  // namespace
