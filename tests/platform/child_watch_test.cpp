// The child's end noticed from FLTK's own wait, by a pidfd and by the SIGCHLD self-pipe an
// older kernel gets: whenever it ends (also before the watch began), and however (exit
// code, signal), the handler runs once and the child is reaped.
#include "platform/child_watch.h"

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "platform/child_process.h"
#include "platform/sealed_program.h"

namespace {

SealedProgram Script(const std::string& body) {
  const std::string text = "#!/bin/sh\n" + body;
  SealedProgram program;
  std::string error;
  EXPECT_TRUE(program.Create(&error) && program.Append(text.data(), text.size(), text.size(), &error) &&
              program.Seal(&error))
      << error;
  return program;
}

TEST(ChildExitWatch, EveryEndIsNoticedOnceAndReaped) {
  using Mechanism = ChildExitWatch::Mechanism;
  struct Case {
    const char* name;
    const char* script;
    bool endedBeforeWatch;
    int code;
    const char* description;
  } cases[] = {
      // First: the self-pipe's handler is not installed yet when this child ends.
      {"ended before the watch began", "exit 3\n", true, 3, "exit code 3"},
      {"exit code", "exit 5\n", false, 5, "exit code 5"},
      {"killed by a signal", "kill -TERM $$\n", false, 128 + SIGTERM, "killed by signal 15 (Terminated)"},
      {"runs until it is killed", "exec sleep 30\n", false, 128 + SIGKILL, "killed by signal 9 (Killed)"},
  };
  for (Mechanism mechanism : {Mechanism::Signal, Mechanism::Best}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mechanism == Mechanism::Signal ? ", SIGCHLD" : ", pidfd"));
      SealedProgram program = Script(c.script);
      ChildProcess child;
      std::string error;
      ASSERT_TRUE(child.Start(program, {"installer"}, "", &error)) << error;
      const int pid = child.Pid();
      if (c.endedBeforeWatch) {
        siginfo_t info = {};
        ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT));  // a zombie now
      }
      ChildExitWatch watch(mechanism);
      int calls = 0;
      ASSERT_TRUE(watch.Watch(&child, [&] { ++calls; }, &error)) << error;
      // A child that runs is no end: nothing is noticed until it is killed.
      if (c.code == 128 + SIGKILL) {
        for (int i = 0; i < 5; ++i) Fl::wait(0.01);
        EXPECT_EQ(0, calls) << "noticed an end that did not happen";
        kill(pid, SIGKILL);
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (calls == 0 && std::chrono::steady_clock::now() < deadline) Fl::wait(1.0);
      EXPECT_EQ(1, calls);
      EXPECT_FALSE(watch.Watching());
      EXPECT_EQ(0, child.Pid());
      EXPECT_EQ(c.code, child.ExitCode());
      EXPECT_EQ(c.description, ExitDescription(child));
      EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG)) << "not reaped";
      for (int i = 0; i < 3; ++i) Fl::wait(0.01);
      EXPECT_EQ(1, calls) << "noticed twice";
    }
  }
}

}  // namespace
