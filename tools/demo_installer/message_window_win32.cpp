// The demo installer's window on Windows: a top-level window that is never shown. A broadcast
// (PostMessage to HWND_BROADCAST) reaches every top-level window, hidden ones too, but never
// a message-only window, so the installer cannot use one of those.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "message_window.h"
#include "platform/named_messages.h"

namespace {

constexpr char kQuit[] = "PellanorReaderQuit";
constexpr char kClassName[] = "PellanorDemoInstaller";

HWND Handle(unsigned long window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

}  // namespace

MessageWindow::~MessageWindow() {
  if (window_) DestroyWindow(Handle(window_));
}

bool MessageWindow::Open(std::string* ending) {
  // Registered first, so a "PellanorReaderQuit" that comes right after the window is
  // recognised on the queue.
  RegisterNamedMessage(nullptr, kQuit);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);
  // A tool window, so that it would stay off the taskbar even if something showed it.
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Pellanor demo installer", WS_POPUP, 0, 0, 1, 1,
                                nullptr, nullptr, instance, nullptr);
  if (!window) {
    *ending = "no-window";
    std::fprintf(stderr, "pellanor-demo-installer: cannot create its window (error %lu)\n", GetLastError());
    return false;
  }
  window_ = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
  MarkWindowForMessages(nullptr, window_);
  return true;
}

void MessageWindow::Broadcast(const char* name, long p1, long p2) {
  BroadcastNamedMessage(nullptr, name, p1, p2);
}

bool MessageWindow::QuitArrives(long ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // The queue is emptied before each wait: MsgWaitForMultipleObjects wakes only for
    // messages that arrive after it starts.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      NamedMessage message;
      if (ReadNamedMessage(&msg, &message)) {
        if (std::strcmp(message.name, kQuit) == 0) return true;
        continue;  // our own broadcasts come back to us too
      }
      DispatchMessageA(&msg);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}
