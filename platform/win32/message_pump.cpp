// Pending window messages of this thread, dispatched between the blocks of long work.
#include "platform/message_pump.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_waitsCancelled{false};

}  // namespace

void PumpPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the main loop
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Messages posted to a thread's queue are there when PostMessage returns: nothing waits
// in a server as on X, so settling is pumping.
void SettlePendingMessages() { PumpPendingMessages(); }

// A Windows wait watches the queue with MsgWaitForMultipleObjects, not a descriptor.
int PendingMessagesDescriptor() { return -1; }

void CancelWaits() { g_waitsCancelled = true; }

void AllowWaits() { g_waitsCancelled = false; }

bool WaitsCancelled() { return g_waitsCancelled; }
