#include "app/fltk_page_painter.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "platform/text_codec.h"

namespace {

constexpr COLORREF kFrameColor = RGB(0, 0, 0);

}  // namespace

void FltkPagePainter::SetColor(COLORREF color) { fl_color(ToFlColor(color)); }

void FltkPagePainter::SelectTitleFont() { fl_font(kTitleFont, scale_.Px(kTitleFontSize)); }

void FltkPagePainter::SelectBodyFont(const LogFont& font) { fl_font(FontFace(font), scale_.Px(FontSize(font))); }

void FltkPagePainter::DrawWrapped(const std::string& text, const CRect& area) {
  if (text.empty()) return;
  const CRect r = scale_.Px(area);
  std::string utf8 = Cp1252ToUtf8(text);
  // The last argument turns symbol parsing off: "@" in an address is no symbol.
  fl_draw(utf8.c_str(), r.left, r.top, r.Width(), r.Height(),
          static_cast<Fl_Align>(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE), nullptr, 0);
}

int FltkPagePainter::TextWidth(const std::string& text) {
  std::string utf8 = Cp1252ToUtf8(text);
  // Rounded up: a field placed after the measured text never covers its end.
  return scale_.DesignCovering(static_cast<int>(fl_width(utf8.c_str()) + 0.5));
}

void FltkPagePainter::DrawFrame(const CRect& designField) {
  // As thick as one design pixel is on the screen, just outside the field.
  const CRect field = scale_.Px(designField);
  const int thickness = scale_.Px(1) > 0 ? scale_.Px(1) : 1;
  fl_color(ToFlColor(kFrameColor));
  for (int i = 1; i <= thickness; ++i) fl_rect(field.left - i, field.top - i, field.Width() + 2 * i, field.Height() + 2 * i);
}
