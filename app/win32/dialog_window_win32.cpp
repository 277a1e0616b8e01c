#include "app/win32/dialog_window_win32.h"

#include "app/control_ids.h"
#include "app/dialog_types.h"
#include "app/display_scale.h"
#include "app/scaled_shape.h"
#include "app/win32/window_dpi.h"
// The program's own resource lookup, not the window system's macro of the same name.
#undef FindResource
#include "platform/resource.h"

namespace {

constexpr wchar_t kWindowClass[] = L"pellanor-launcher";
// Dialog template 102 at its 8-point font, until the shape bitmap sizes the window.
constexpr int kTemplateWidth = 580;
constexpr int kTemplateHeight = 331;
// The controls' font and the logo's place, in design pixels.
constexpr int kFontHeight = 12;
constexpr int kLogoAt = 20;
// Posted to itself after the first paint.
constexpr UINT kAfterFirstPaint = WM_APP + 1;

}  // namespace

HRGN RegionFromShape(const std::vector<ShapeRect>& rects) {
  // One region from all runs at once: a union per run would cost a pass per row.
  std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  RECT bounds = {0, 0, 0, 0};
  auto* out = reinterpret_cast<RECT*>(data->Buffer);
  for (size_t i = 0; i < rects.size(); ++i) {
    const ShapeRect& r = rects[i];
    out[i] = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    if (r.x + r.width > bounds.right) bounds.right = r.x + r.width;
    if (r.y + r.height > bounds.bottom) bounds.bottom = r.y + r.height;
  }
  data->rdh.rcBound = bounds;
  return ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
}

Win32DialogWindow::Win32DialogWindow() = default;

Win32DialogWindow::~Win32DialogWindow() {
  // Controls handed over to the dialog may outlive the window.
  if (controlsInUse_) controlsInUse_->onGone = nullptr;
  controlsInUse_ = nullptr;
  controls_.reset();
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

void Win32DialogWindow::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW cls = {};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &WindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The program's icon at the sizes the taskbar and Alt+Tab ask for, each drawn for its
  // size (none in a program without the icon resource).
  auto icon = [&](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_SHARED));
  };
  cls.hIcon = icon(SM_CXICON, SM_CYICON);
  cls.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
  cls.lpszClassName = kWindowClass;
  RegisterClassExW(&cls);  // a second window of the process finds it registered
}

void Win32DialogWindow::ScaleForMonitor(HMONITOR monitor) {
  // The design size the scale must fit is the shape bitmap's.
  ShapeBitmap design;
  {
    ResourceBytes bitmap = FindResource("BITMAP", IDB_SHAPE);
    if (!bitmap || !ShapeFromBitmap(bitmap.data, bitmap.size, &design)) design = ShapeBitmap();
  }
  designWidth_ = design.width;
  designHeight_ = design.height;
  SetDisplayScalePercent(ScaleForDpi(scaleSetting, MonitorDpi(monitor), monitor, designWidth_, designHeight_));
}

bool Win32DialogWindow::Create() {
  if (hwnd_) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance);
  // The scale of the monitor the window opens on, centred: the primary one.
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  ScaleForMonitor(primary);
  bool shaped = LoadSkin();
  const Scaler scale;
  int w = shaped ? shape_.width : scale.Px(kTemplateWidth), h = shaped ? shape_.height : scale.Px(kTemplateHeight);
  if (!shaped) MessageBoxA(nullptr, "Error loading bitmap", "", MB_OK);
  // Centred, each half an integer division as the design has it.
  MONITORINFO monitor = {sizeof monitor, {}, {}, 0};
  GetMonitorInfoW(primary, &monitor);
  int x = monitor.rcMonitor.left + (monitor.rcMonitor.right - monitor.rcMonitor.left) / 2 - w / 2;
  int y = monitor.rcMonitor.top + (monitor.rcMonitor.bottom - monitor.rcMonitor.top) / 2 - h / 2;
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                          x, y, w, h, nullptr, nullptr, instance, this);
  if (!hwnd_) return false;
  // The window system owns the region from here on.
  if (shaped) SetWindowRgn(hwnd_, RegionFromShape(shape_.rects), FALSE);
  controls_ = std::make_unique<Win32Controls>(hwnd_, font_, [this](HDC dc, const RECT& r, HWND child) {
    RECT at;
    GetWindowRect(child, &at);
    MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&at), 2);
    PaintFace(dc, at.left + r.left, at.top + r.top, r.right - r.left, r.bottom - r.top);
  });
  controlsInUse_ = controls_.get();
  controls_->onGone = [this] { controlsInUse_ = nullptr; };
  // The window may have landed where the density differs from the primary monitor's.
  int own = ScaleForDpi(scaleSetting, WindowDpi(hwnd_), MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY),
                        designWidth_, designHeight_);
  if (own != DisplayScalePercent()) {
    RECT at;
    GetWindowRect(hwnd_, &at);
    Rescale(own, at);
  }
  return true;
}

bool Win32DialogWindow::LoadSkin() {
  bool shaped = LoadScaledShape(&shape_);
  if (!shaped) shape_ = ShapeBitmap();
  background_ = LoadSkinBitmap("IDR_BACKGR1");
  logo_ = LoadSkinBitmap("IDR_LOGO");
  if (font_) DeleteObject(font_);
  LogFont dialogFont;
  dialogFont.lfHeight = Scaler().Px(kFontHeight);
  font_ = CreateBodyFont(dialogFont);
  return shaped;
}

void Win32DialogWindow::Rescale(int percent, const RECT& suggested) {
  SetDisplayScalePercent(percent);
  HFONT oldFont = font_;
  font_ = nullptr;
  bool shaped = LoadSkin();
  const Scaler scale;
  int w = shaped ? shape_.width : scale.Px(kTemplateWidth), h = shaped ? shape_.height : scale.Px(kTemplateHeight);
  // The suggested place keeps the window under the pointer while it is dragged across;
  // the size is the outline's at the new scale, which the region must match exactly.
  SetWindowRgn(hwnd_, shaped ? RegionFromShape(shape_.rects) : nullptr, FALSE);
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (controlsInUse_) controlsInUse_->Rescale(font_);
  if (oldFont) DeleteObject(oldFont);
  if (onRescaled) onRescaled();
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
}

void Win32DialogWindow::PaintFace(HDC dc, int dx, int dy, int width, int height) const {
  // A plain fill under the picture, so its anti-aliased edges blend with something defined.
  HBRUSH fill = CreateSolidBrush(kFaceFill);
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, fill);
  DeleteObject(fill);
  if (background_) background_->Draw(dc, -dx, -dy);
  const Scaler scale;
  if (logo_) logo_->Draw(dc, scale.Px(kLogoAt) - dx, scale.Px(kLogoAt) - dy);
}

void Win32DialogWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Double-buffered: the face and the page content reach the screen in one copy.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP buffer = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, buffer);
  PaintFace(memory, 0, 0, client.right, client.bottom);
  if (paintContent) paintContent(memory);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(buffer);
  DeleteDC(memory);
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK Win32DialogWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->hwnd_) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT Win32DialogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (controlsInUse_ && controlsInUse_->HandleMessage(message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_PAINT:
      OnPaint();
      if (!painted_) {
        painted_ = true;
        PostMessageW(hwnd_, kAfterFirstPaint, 0, 0);
      }
      return 0;
    case kAfterFirstPaint:
      if (onFirstPaint) onFirstPaint();
      return 0;
    case WM_KEYDOWN:
      if (onKey && onKey(wParam)) return 0;
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_CLOSE:
      if (!onClose) return DefWindowProcW(hwnd_, message, wParam, lParam);
      onClose();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint handler covers everything
    case WM_DPICHANGED: {
      // Moved to a monitor of another density (or its scale changed): all of it again at
      // the scale of that density.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      int percent = ScaleForDpi(scaleSetting, HIWORD(wParam), MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST),
                                designWidth_, designHeight_);
      if (percent != DisplayScalePercent()) {
        Rescale(percent, suggested);
      } else {
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // A press on the face (a child takes its own) starts the window system's caption drag.
      ReleaseCapture();
      SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    case WM_DESTROY:
      controlsInUse_ = nullptr;
      hwnd_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}
