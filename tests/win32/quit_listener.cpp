// win32_quit_listener NAME SECONDS: a Windows program of the session that listens for one
// named message, as the service's installer does for the wizard's "PellanorReaderQuit".
// Prints "listening" once its marked top-level window exists, then "NAME p1 p2" when the
// message arrives (exit 0), or nothing more when SECONDS pass first (exit 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/named_messages.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_quit_listener NAME SECONDS\n");
    return 2;
  }
  const char* name = argv[1];
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(std::atoi(argv[2])) * 1000;
  RegisterNamedMessage(name);
  // A top-level window that is never shown: a broadcast reaches every top-level window.
  HWND window = CreateWindowExA(0, "STATIC", "win32-quit-listener", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) return 3;
  MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  std::printf("listening\n");
  std::fflush(stdout);
  for (;;) {
    DWORD now = GetTickCount();
    if (static_cast<LONG>(deadline - now) <= 0) return 1;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, deadline - now, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      NamedMessage message;
      if (msg.hwnd == window && ReadNamedMessage(&msg, &message) && std::strcmp(message.name, name) == 0) {
        std::printf("%s %ld %ld\n", message.name, message.p1, message.p2);
        std::fflush(stdout);
        return 0;
      }
      DispatchMessageA(&msg);
    }
  }
}
