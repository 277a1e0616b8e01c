#include "app/dialog_fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

void RegisterDialogFonts() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // The first character is FLTK's style code: " " plain, "B" bold.
  Fl::set_font(kBodyFont, " Liberation Sans");
  Fl::set_font(kBodyBoldFont, "BLiberation Sans");
  // Titles use the bold cut too: one face fewer to find and load at start-up.
  Fl::set_font(kTitleFont, "BLiberation Sans");
}

Fl_Font FontFace(const LogFont& font) { return font.lfWeight >= kBoldWeight ? kBodyBoldFont : kBodyFont; }

int FontSize(const LogFont& font) {
  // A positive height is the cell height; FLTK sizes are close to the em height, so the
  // cell height itself gives text of the same visual size once the face is metric-
  // compatible. A negative height is already the character height.
  int h = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  return h > 0 ? h : kControlFontSize;
}

