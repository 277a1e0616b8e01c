// Named messages on Windows, under Wine on the tests' private Xvfb (a window needs a
// display there): the same id in two processes, parameters intact through the broadcast,
// and the hook handing ours to the handler before any window procedure.
#include "platform/named_messages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/named_lock.h"

namespace {

// Global because a window procedure is a plain function and cannot capture a test's locals.
int g_windowProcSaw = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered messages have ids from 0xC000 up. Counting only those leaves out the ordinary
  // messages that creating and showing a window brings.
  if (message >= 0xC000) ++g_windowProcSaw;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Makes a top-level window, the kind a broadcast reaches, and shows it without taking the focus.
// Returns null if the system cannot create one, which the caller asserts against.
HWND MakeWindow() {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = CountingProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "PellanorMessageTest";
  RegisterClassA(&cls);
  HWND window = CreateWindowExA(0, cls.lpszClassName, "receiver", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                nullptr, cls.hInstance, nullptr);
  if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

// Pumps this thread's queue until done() or the deadline.
template <typename Done>
bool PumpUntil(Done done, int ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Sleeps until input arrives, at most 20 ms, so the loop neither spins nor overshoots the
    // deadline by much. The check before it avoids a wait when the last message dispatched was the
    // one wanted.
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // Asked once more, so a result that came in just as time ran out still counts.
  return done();
}

TEST(WindowsNamedMessages, TheSameNameGivesTheSameIdAndEveryNameItsOwn) {
  unsigned long a = RegisterNamedMessage("PellanorTest.Alpha");
  EXPECT_GE(a, 0xC000u);
  // The form with a leading display argument must give the same id as the one without.
  EXPECT_EQ(a, RegisterNamedMessage(nullptr, "PellanorTest.Alpha"));
  EXPECT_NE(a, RegisterNamedMessage("PellanorTest.Beta"));
  // 0 is the failure value, as no registered message has that id.
  EXPECT_EQ(0u, RegisterNamedMessage(""));
}

TEST(WindowsNamedMessages, ABroadcastReachesTheHandlerWithItsParametersAndNoWindowProcedure) {
  HWND window = MakeWindow();
  ASSERT_TRUE(window) << "no window: is DISPLAY set?";
  // Window handles carry only 32 significant bits even in 64-bit Windows, so the narrowing loses
  // nothing.
  MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::string name;
  long p1 = 0, p2 = 0;
  int calls = 0;
  // The handler writes to this test's locals by reference, so it must be removed before they go
  // out of scope.
  InstallNamedMessageHandler([&](const char* n, long a, long b) {
    name = n;
    p1 = a;
    p2 = b;
    ++calls;
    return true;
  });
  g_windowProcSaw = 0;
  int reached = 0;
  // A negative number and the largest 32-bit one show that both sign and full width survive the
  // trip through the message parameters.
  ASSERT_NE(0u, BroadcastNamedMessage(nullptr, "PellanorTest.Install", -5, 0x7FFFFFFF, &reached));
  EXPECT_GE(reached, 1);
  EXPECT_TRUE(PumpUntil([&] { return calls > 0; }));
  EXPECT_EQ("PellanorTest.Install", name);
  EXPECT_EQ(-5, p1);
  EXPECT_EQ(0x7FFFFFFF, p2);
  // The handler ran and returned true, and the message went no further to the window.
  EXPECT_EQ(0, g_windowProcSaw);
  InstallNamedMessageHandler(nullptr);
  DestroyWindow(window);
}

// Both objects live in one process and one thread, so the lock has to exclude by object. A mutex's
// usual re-entry by its owning thread would let the second one in.
TEST(WindowsNamedLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  NamedLock first("pellanor-test-lock");
  NamedLock second("pellanor-test-lock");
  ASSERT_TRUE(first.TryLock());
  EXPECT_TRUE(first.TryLock());  // already held by this object
  EXPECT_FALSE(second.TryLock());
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
  // The prefix puts the name in the session's own namespace, so two logon sessions do not block
  // each other.
  EXPECT_EQ("Local\\pellanor-test-lock", second.Path());
}

}  // namespace
