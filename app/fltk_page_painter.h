// The page content's drawing surface on FLTK: fl_draw at the display scale, every place,
// size and font height of the design scaled.
#pragma once

#include <string>

#include "app/display_scale.h"
#include "app/page_painter.h"

class FltkPagePainter : public PagePainter {
 public:
  explicit FltkPagePainter(const Scaler& scale) : scale_(scale) {}
  void SetColor(COLORREF color) override;
  void SelectTitleFont() override;
  void SelectBodyFont(const LogFont& font) override;
  void DrawWrapped(const std::string& text, const CRect& area) override;
  int TextWidth(const std::string& text) override;
  void DrawFrame(const CRect& designField) override;

 private:
  const Scaler& scale_;
};
