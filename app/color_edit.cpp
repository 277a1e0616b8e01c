/*
 * Keeps each colour twice: as the COLORREF the getters return and as the Fl_Color that FLTK draws
 * with.
 */
#include "app/color_edit.h"

#include <FL/Enumerations.H>

Fl_Color ToFlColor(COLORREF color) {
  return fl_rgb_color(static_cast<uchar>(GetRValue(color)), static_cast<uchar>(GetGValue(color)),
                      static_cast<uchar>(GetBValue(color)));
}

ColorEdit::ColorEdit(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {
  box(FL_FLAT_BOX);
  // Pushes the header's default colours into the widget, which would otherwise keep FLTK's own.
  SetBackgroundColor(background_);
  SetForegroundColor(foreground_);
}

void ColorEdit::SetBackgroundColor(COLORREF color) {
  background_ = color;
  this->color(ToFlColor(color));
  redraw();
}

void ColorEdit::SetForegroundColor(COLORREF color) {
  foreground_ = color;
  textcolor(ToFlColor(color));
  redraw();
}
