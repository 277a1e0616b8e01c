// The dialog's window on Win32 as the dialog's logic names it: the shaped skin window, the
// icon it shows, and the page painting through GDI.
#pragma once

#include "app/win32/dialog_window_win32.h"

class CLauncher2Dlg;

class DialogWindow : public Win32DialogWindow {
 public:
  ~DialogWindow() {
    if (icon) DestroyIcon(icon);
  }
  // The page content over the face just painted into dc (app/win32/page_painting_win32.cpp).
  static void PaintPage(CLauncher2Dlg* dialog, HDC dc);
  HICON icon = nullptr;  // big and small icon of the window
};
