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

// The registered messages of one test, and how many reached a window procedure.
UINT g_watched[2] = {};
int g_windowProcSawWatched = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message && (message == g_watched[0] || message == g_watched[1])) ++g_windowProcSawWatched;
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
  MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::string name;
  long p1 = 0, p2 = 0;
  int calls = 0;
  InstallNamedMessageHandler([&](const char* n, long a, long b) {
    name = n;
    p1 = a;
    p2 = b;
    ++calls;
    return true;
  });
  // Only this test's message counts: other tests' broadcasts reach every window of the
  // session, and this process never registered their names.
  g_watched[0] = static_cast<UINT>(RegisterNamedMessage("PellanorTest.Install"));
  g_watched[1] = 0;
  g_windowProcSawWatched = 0;
  int reached = 0;
  ASSERT_NE(0u, BroadcastNamedMessage(nullptr, "PellanorTest.Install", -5, 0x7FFFFFFF, &reached));
  EXPECT_GE(reached, 1);
  EXPECT_TRUE(PumpUntil([&] { return calls > 0; }));
  EXPECT_EQ("PellanorTest.Install", name);
  EXPECT_EQ(-5, p1);
  EXPECT_EQ(0x7FFFFFFF, p2);
  EXPECT_EQ(0, g_windowProcSawWatched);
  InstallNamedMessageHandler(nullptr);
  DestroyWindow(window);
}

// Copies of one registered message as the thread's queue hands them out, before the named
// messages' own hook empties them.
UINT g_countedId = 0;
int g_copies = 0;
HHOOK g_countingHook = nullptr;

LRESULT CALLBACK CountCopies(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE && reinterpret_cast<MSG*>(lParam)->message == g_countedId) ++g_copies;
  return CallNextHookEx(g_countingHook, code, wParam, lParam);
}

TEST(WindowsNamedMessages, ABroadcastIsHandledOnceHoweverManyWindowsTheProcessHas) {
  HWND marked = MakeWindow();
  HWND plain = MakeWindow();
  HWND hidden = CreateWindowExA(0, "PellanorMessageTest", "hidden", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(marked && plain && hidden) << "no window: is DISPLAY set?";
  MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(marked)));
  int once = 0, fence = 0;
  InstallNamedMessageHandler([&](const char* name, long, long) {
    ++(std::string(name) == "PellanorTest.Once" ? once : fence);
    return true;
  });
  g_countedId = g_watched[0] = static_cast<UINT>(RegisterNamedMessage("PellanorTest.Once"));
  g_watched[1] = static_cast<UINT>(RegisterNamedMessage("PellanorTest.Fence"));
  g_countingHook = SetWindowsHookExA(WH_GETMESSAGE, CountCopies, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(g_countingHook);
  ASSERT_NE(0u, BroadcastNamedMessage(nullptr, "PellanorTest.Once", 1, 2, nullptr));
  // The thread's queue is first in, first out: once the later broadcast is handled, every
  // copy of the first has been taken from it.
  ASSERT_NE(0u, BroadcastNamedMessage(nullptr, "PellanorTest.Fence", 0, 0, nullptr));
  EXPECT_TRUE(PumpUntil([&] { return fence > 0; }));
  EXPECT_GE(g_copies, 3) << "the broadcast left fewer copies than the process has windows";
  EXPECT_EQ(1, once);
  EXPECT_EQ(1, fence);
  EXPECT_EQ(0, g_windowProcSawWatched);
  UnhookWindowsHookEx(g_countingHook);
  InstallNamedMessageHandler(nullptr);
  DestroyWindow(hidden);
  DestroyWindow(plain);
  DestroyWindow(marked);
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
