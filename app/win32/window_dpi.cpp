#include "app/win32/window_dpi.h"

#include "app/display_scale.h"

namespace {

constexpr unsigned kDefaultDpi = 96;

unsigned ScreenLogPixels() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

template <typename F>
F Lookup(const wchar_t* module, const char* name, bool load) {
  HMODULE handle = load ? LoadLibraryW(module) : GetModuleHandleW(module);
  return handle ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

}  // namespace

unsigned WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow", false);
  if (getDpiForWindow && window) {
    UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return dpi;
  }
  return MonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

unsigned MonitorDpi(HMONITOR monitor) {
  // MDT_EFFECTIVE_DPI: what the user chose for the monitor.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor", true);
  UINT x = 0, y = 0;
  if (getDpiForMonitor && monitor && SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && y > 0) return y;
  return ScreenLogPixels();
}

int ScaleForDpi(const std::string& setting, unsigned dpi, HMONITOR monitor, int designWidth, int designHeight) {
  ScaleSources sources;
  sources.setting = setting;
  sources.screenDpi = dpi;
  MONITORINFO info = {sizeof info, {}, {}, 0};
  if (monitor && GetMonitorInfoW(monitor, &info)) {
    sources.screenWidth = info.rcMonitor.right - info.rcMonitor.left;
    sources.screenHeight = info.rcMonitor.bottom - info.rcMonitor.top;
  }
  return ChooseScalePercent(sources, designWidth, designHeight);
}
