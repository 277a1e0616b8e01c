// The wizard's window of the Windows build with its face and the buttons of the login
// page, titled "pellanor-skin-probe", shown until the time given in milliseconds (60 s
// without one) has passed: what tools/window_check reads from the X server under Wine.
// Aware of each monitor's density, as the launcher's manifest declares it. With a second
// argument (dots per inch), the window is told once shown that it moved to a monitor of
// that density (WM_DPICHANGED with the rectangle the window system would suggest).
#include <windows.h>

#include <cstdlib>

#include "app/control_ids.h"
#include "app/win32/dialog_window_win32.h"

namespace {

void BecomeDpiAware() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto setContext = reinterpret_cast<SetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, else the whole system's density.
  if (!setContext || !setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) SetProcessDPIAware();
}

}  // namespace

int main(int argc, char** argv) {
  const UINT lifeMs = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : 60000;
  const int movedToDpi = argc > 2 ? std::atoi(argv[2]) : 0;
  BecomeDpiAware();
  Win32DialogWindow window;
  if (!window.Create()) return 1;
  Win32Controls* controls = window.Controls();
  controls->CreateButton(IDC_BTN_NEXT, "BNEXT", 500, 300, nullptr, nullptr, 0);
  controls->CreateButton(IDC_BTN_CLOSE, "BCLOSE", 646, 10, nullptr, nullptr, 0);
  controls->CreateButton(IDC_BTN_MINIMIZE, "BMINIMIZE", 626, 10, nullptr, nullptr, 0);
  SetWindowTextW(window.Handle(), L"pellanor-skin-probe");
  ShowWindow(window.Handle(), SW_SHOW);
  UpdateWindow(window.Handle());
  if (movedToDpi > 0) {
    RECT at;
    GetWindowRect(window.Handle(), &at);
    // What the window system would suggest: the size in proportion, here about the same
    // centre, so the larger window stays on the test's screen.
    HDC screen = GetDC(nullptr);
    const int was = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int w = MulDiv(at.right - at.left, movedToDpi, was), h = MulDiv(at.bottom - at.top, movedToDpi, was);
    const int left = (at.left + at.right - w) / 2, top = (at.top + at.bottom - h) / 2;
    RECT suggested = {left > 0 ? left : 0, top > 0 ? top : 0, 0, 0};
    suggested.right = suggested.left + w;
    suggested.bottom = suggested.top + h;
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(movedToDpi, movedToDpi),
                 reinterpret_cast<LPARAM>(&suggested));
    UpdateWindow(window.Handle());
  }
  SetTimer(nullptr, 0, lifeMs, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
