// An edit field with its own background and text colours.
#pragma once

#include <FL/Fl_Input.H>

#include "app/dialog_types.h"

class ColorEdit : public Fl_Input {
 public:
  ColorEdit(int x, int y, int w, int h);

  void SetBackgroundColor(COLORREF color);
  void SetForegroundColor(COLORREF color);

 private:
  COLORREF background_ = kWindowColor;
  COLORREF foreground_ = RGB(0, 0, 0);
};

// The FLTK colour of a window-system colour value.
Fl_Color ToFlColor(COLORREF color);
