// The wizard's window on Win32: a pop-up with the application-window style (so it has a
// taskbar entry and no frame), cut to the shape bitmap with SetWindowRgn, centred on the
// screen, at the display scale of its monitor (again when it moves to another), its face (background and logo) painted double-buffered, dragged by the face,
// and its children's messages handed to the controls.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/win32/skin_bitmap.h"
#include "app/win32/win32_controls.h"
#include "platform/window_shape.h"

class Win32DialogWindow {
 public:
  Win32DialogWindow();
  ~Win32DialogWindow();
  Win32DialogWindow(const Win32DialogWindow&) = delete;
  Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

  // Builds the window (hidden), shaped and centred; false when it cannot be made. The
  // shape bitmap missing leaves it rectangular at the template's size.
  bool Create();
  HWND Handle() const { return hwnd_; }
  Win32Controls* Controls() const { return controls_.get(); }
  // Hands the controls over (the dialog owns them from then on); the window keeps using
  // them until it is destroyed, so the dialog destroys the window first.
  std::unique_ptr<Win32Controls> TakeControls() { return std::move(controls_); }
  const ShapeBitmap& Shape() const { return shape_; }
  // Drawn after the face on every paint (the page content).
  std::function<void(HDC)> paintContent;
  // Once, after the window was first painted.
  std::function<void()> onFirstPaint;
  // The close request (Alt+F4, the taskbar); without a handler the window is destroyed.
  std::function<void()> onClose;
  // A key pressed in the window or handed up by a control; true when it was taken.
  std::function<bool(WPARAM key)> onKey;
  // The support's scale setting (client.ini "Manager"/"Scale"), read before Create.
  std::string scaleSetting;
  // After the window was laid out again at another display scale.
  std::function<void()> onRescaled;
  // Everything at another display scale: the outline and region, the face, the fonts and
  // the controls; the window placed at the given top-left corner (WM_DPICHANGED's).
  void Rescale(int percent, const RECT& suggested);
  // The face of the window in a rectangle, into dc whose origin is at (dx, dy) of the
  // window's client area.
  void PaintFace(HDC dc, int dx, int dy, int width, int height) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The window class, with the program's icons; registered once for the process.
  static void RegisterWindowClass(HINSTANCE instance);
  // The display scale for a window opening on monitor.
  void ScaleForMonitor(HMONITOR monitor);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  // The outline, the face and the controls' font at the process's scale; false without
  // the outline.
  bool LoadSkin();

  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  ShapeBitmap shape_;
  std::unique_ptr<SkinBitmap> background_;
  std::unique_ptr<SkinBitmap> logo_;
  std::unique_ptr<Win32Controls> controls_;
  Win32Controls* controlsInUse_ = nullptr;
  bool painted_ = false;
  int designWidth_ = 0, designHeight_ = 0;
};

// The region of the shape's runs, in window coordinates (the caller owns it).
HRGN RegionFromShape(const std::vector<ShapeRect>& rects);
