// The wizard's fonts on FLTK: a sans face for the body text and the controls (metric-
// compatible with the Windows sans fonts), its bold cut, and the bold face that stands in
// for the window system's default paint font used by the titles.
#pragma once

#include <FL/Enumerations.H>

#include "app/dialog_types.h"

inline constexpr Fl_Font kBodyFont = FL_FREE_FONT;
inline constexpr Fl_Font kBodyBoldFont = FL_FREE_FONT + 1;
inline constexpr Fl_Font kTitleFont = FL_FREE_FONT + 2;
inline constexpr int kTitleFontSize = 14;
inline constexpr int kControlFontSize = 12;  // the dialog font of the edits and radios

// Registers the faces once per process.
void RegisterDialogFonts();

// The FLTK face and size that draw a body font description.
Fl_Font FontFace(const LogFont& font);
int FontSize(const LogFont& font);
