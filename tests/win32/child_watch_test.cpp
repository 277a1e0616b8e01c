// The installer's end noticed inside the modal loop's wait, under Wine: the process handle
// is one more object of MsgWaitForMultipleObjects, beside the thread's messages.
#include "platform/child_watch.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <string>

#include "platform/child_process.h"
#include "platform/sealed_program.h"
#include "held_probe.h"
#include "temp_folder.h"

namespace {

TEST(WindowsChildWatch, TheChildsEndWakesTheWaitAndIsReaped) {
  const std::string report = TempFolder() + "watch-report-" + std::to_string(GetCurrentProcessId()) + ".txt";
  SealedProgram program = HeldProbe();
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(program, {"installer.exe", report}, TempFolder(), &error)) << error;
  ChildExitWatch watch;
  int calls = 0;
  ASSERT_TRUE(watch.Watch(&child, [&] { ++calls; }, &error)) << error;
  // A timer of the thread wakes the wait now and then, so a missed end fails the test
  // instead of hanging it.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
    WaitForMessageOrChildExit();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  EXPECT_EQ(1, calls);
  EXPECT_FALSE(watch.Watching());
  EXPECT_EQ(0, child.Pid());
  EXPECT_EQ(7, child.ExitCode());
  EXPECT_EQ("exit code 7", ExitDescription(child));
  DeleteFileA(report.c_str());
}

// Reaped by a check whether it runs (the close confirmation asks that) before the wait
// saw it end: the end is still noticed, at the next wait.
TEST(WindowsChildWatch, AChildReapedElsewhereIsStillNoticed) {
  const std::string report = TempFolder() + "watch-reaped-" + std::to_string(GetCurrentProcessId()) + ".txt";
  SealedProgram program = HeldProbe();
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(program, {"installer.exe", report}, TempFolder(), &error)) << error;
  ChildExitWatch watch;
  int calls = 0;
  ASSERT_TRUE(watch.Watch(&child, [&] { ++calls; }, &error)) << error;
  ASSERT_TRUE(child.WaitForExit(20000));
  WaitForMessageOrChildExit();
  EXPECT_EQ(1, calls);
  EXPECT_EQ(7, child.ExitCode());
  DeleteFileA(report.c_str());
}

TEST(WindowsChildWatch, AQueuedMessageStillWakesTheWait) {
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
  WaitForMessageOrChildExit();  // returns: the message is there
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
}

TEST(WindowsChildWatch, NothingRunsNothingToWatch) {
  ChildProcess child;
  ChildExitWatch watch;
  std::string error;
  EXPECT_FALSE(watch.Watch(&child, [] {}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
