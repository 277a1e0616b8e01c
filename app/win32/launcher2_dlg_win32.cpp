// The dialog's window on Win32: building it with its controls, showing it shaped with a
// taskbar entry and the skin's icon, the modal loop, hiding and minimising, the close
// request, the dialog's keys and the hook of the installer's messages. The caption drag
// is the window system's own (a press on the face is a press on the caption).
#include "app/launcher2_dlg.h"
#include "app/win32/dialog_window.h"
#include "config/settings_keys.h"
#include "platform/child_watch.h"
#include "platform/named_messages.h"

namespace {

// The skin's icon as the window system's: 32-bit colour with its alpha, no mask needed.
HICON IconFromImage(const SkinImage& image) {
  const std::vector<unsigned char>& rgba = image.Pixels();
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = image.Width();
  header.bV5Height = -image.Height();  // top-down rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  auto* out = static_cast<unsigned char*>(bits);
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = rgba[i + 3];
  }
  HBITMAP mask = CreateBitmap(image.Width(), image.Height(), 1, 1, nullptr);
  ICONINFO info = {TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

}  // namespace

bool CLauncher2Dlg::Create() {
  if (m_pWindow) return true;
  m_pWindow = new DialogWindow();
  m_pWindow->scaleSetting = ScaleSetting();
  if (!m_pWindow->Create()) {
    delete m_pWindow;
    m_pWindow = nullptr;
    return false;
  }
  if (!m_controls) m_controls = m_pWindow->TakeControls();
  m_pWindow->paintContent = [this](HDC dc) { DialogWindow::PaintPage(this, dc); };
  m_pWindow->onFirstPaint = [this] { InstallMessageHandler(); };
  m_pWindow->onClose = [this] { OnClose(); };
  // The page laid out again at the new scale; the outline's size is the window's.
  m_pWindow->onRescaled = [this] {
    OnSize();
    Invalidate();
  };
  m_pWindow->onKey = [this](WPARAM key) {
    switch (key) {
      case VK_RETURN:
        OnOK();
        return true;
      case VK_ESCAPE:
        OnCancel();
        return true;
      case VK_TAB:
        // The dialog's own reading order, not the order the controls were created in.
        MoveFocus(GetKeyState(VK_SHIFT) >= 0);
        return true;
      default:
        return false;
    }
  };
  OnSize();
  // The window class carries the program's icon; without that resource (a test program),
  // the skin's picture, scaled by the window system, is the window's big and small icon.
  if (m_hIcon && !GetClassLongPtrW(m_pWindow->Handle(), GCLP_HICON)) {
    if (HICON icon = IconFromImage(*m_hIcon)) {
      SendMessageW(m_pWindow->Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageW(m_pWindow->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      m_pWindow->icon = icon;
    }
  }
  return OnInitDialog();
}

void CLauncher2Dlg::ShowDialog() {
  if (!m_pWindow) Create();
  if (!m_pWindow) return;
  // Shaped and with its taskbar entry from the start: the region and the style were set as
  // the window was made.
  ShowWindow(m_pWindow->Handle(), SW_SHOW);
  SetForegroundWindow(m_pWindow->Handle());
  // The first page's field got the focus while the window was hidden: give it again.
  if (int id = m_controls ? m_controls->FocusedId() : 0) GotoDlgCtrl(id);
  else if (!TabOrder().empty()) GotoDlgCtrl(TabOrder().front());
  ::UpdateWindow(m_pWindow->Handle());
}

int CLauncher2Dlg::DoModal() {
  ShowDialog();
  MSG msg;
  while (!m_bEnded) {
    // The wait also wakes when the installer ends, so its end is noticed at once.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitForMessageOrChildExit();
      continue;
    }
    if (msg.message == WM_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return m_nResult;
}

void CLauncher2Dlg::OnMinimize() {
  if (m_pWindow && m_pWindow->Handle()) ShowWindow(m_pWindow->Handle(), SW_MINIMIZE);
}

void CLauncher2Dlg::BringToFront() {
  if (!m_pWindow || !m_pWindow->Handle() || m_bEnded || !IsWindowVisible(m_pWindow->Handle())) return;
  HWND window = m_pWindow->Handle();
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  BringWindowToTop(window);
}

void CLauncher2Dlg::HideWindow() {
  if (m_pWindow && m_pWindow->Handle()) ShowWindow(m_pWindow->Handle(), SW_HIDE);
}

void CLauncher2Dlg::DestroyWindow() {
  delete m_pWindow;
  m_pWindow = nullptr;
}

void CLauncher2Dlg::OnSize() {
  // The window was cut to the shape bitmap and centred as it was made.
  if (!m_pWindow) return;
  m_hShapeBitmap = m_pWindow->Shape();
  m_bmShape.bmWidth = m_hShapeBitmap.width;
  m_bmShape.bmHeight = m_hShapeBitmap.height;
}

// The window system moves the window by its face itself.
void CLauncher2Dlg::OnLButtonDown(int, int) {}
void CLauncher2Dlg::OnMouseDrag(int, int) {}
void CLauncher2Dlg::OnMouseMove(int, int, bool) {}
void CLauncher2Dlg::OnLButtonUp() {}

bool CLauncher2Dlg::MarkForMessages() {
  if (!m_pWindow || !m_pWindow->Handle() || !IsWindowVisible(m_pWindow->Handle())) return false;
  MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_pWindow->Handle())));
  return true;
}
