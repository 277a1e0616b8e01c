// Plain records of the dialog's vocabulary: rectangles in client pixels (left, top, right,
// bottom), colours, the body font description and the shape bitmap's size.
#pragma once

#include <cstdint>

struct CRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  CRect() = default;
  CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CRect& o) const { return !(*this == o); }
};

// 0x00BBGGRR like the window system's colour values (on Windows they are its own).
#ifdef _WIN32
#include <windows.h>
#undef MessageBox  // the program's own functions of these names
#undef FindResource
#else
using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
#endif
constexpr COLORREF kWindowColor = RGB(255, 255, 255);  // the system window colour of edits
constexpr COLORREF kFaceFill = RGB(212, 208, 200);     // the dialog colour under the face
constexpr unsigned FaceFillRgb() {
  return (GetRValue(kFaceFill) << 16) | (GetGValue(kFaceFill) << 8) | GetBValue(kFaceFill);
}

// The body font: only height and weight change during the run.
struct LogFont {
  int lfHeight = 0;
  int lfWeight = 400;  // 700 and above draw bold
  unsigned char lfCharSet = 0;
  unsigned char lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

inline constexpr int kBoldWeight = 700;  // and above draw bold

// The description the dialog starts from: the stock variable-pitch sans font, with the
// character set and pitch byte the dialog sets on it.
LogFont StockDialogFont();

struct BitmapSize {
  int bmWidth = 0;
  int bmHeight = 0;
};
