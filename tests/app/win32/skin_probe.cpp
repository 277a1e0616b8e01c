// The wizard's window of the Windows build with its face and the buttons of the login
// page, titled "pellanor-skin-probe", shown until the time given in milliseconds (60 s
// without one) has passed: what tools/window_check reads from the X server under Wine.
#include <windows.h>

#include <cstdlib>

#include "app/control_ids.h"
#include "app/win32/dialog_window_win32.h"

int main(int argc, char** argv) {
  const UINT lifeMs = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : 60000;
  Win32DialogWindow window;
  if (!window.Create()) return 1;
  Win32Controls* controls = window.Controls();
  controls->CreateButton(IDC_BTN_NEXT, "BNEXT", 500, 300, nullptr, nullptr, 0);
  controls->CreateButton(IDC_BTN_CLOSE, "BCLOSE", 646, 10, nullptr, nullptr, 0);
  controls->CreateButton(IDC_BTN_MINIMIZE, "BMINIMIZE", 626, 10, nullptr, nullptr, 0);
  SetWindowTextW(window.Handle(), L"pellanor-skin-probe");
  ShowWindow(window.Handle(), SW_SHOW);
  UpdateWindow(window.Handle());
  SetTimer(nullptr, 0, lifeMs, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
