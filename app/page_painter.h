// What the page content needs of a drawing surface: a colour, the title or body font,
// word-wrapped text, a text's width and a field's frame. The page content is laid out
// once (app/page_content_painter.cpp) over this, and each window system draws it in a few lines.
// Texts are Windows-1252.
#pragma once

#include <string>

#include "app/dialog_types.h"

class PagePainter {
 public:
  virtual ~PagePainter() = default;
  virtual void SetColor(COLORREF color) = 0;
  // The window system's default (bold) paint font, which draws the titles.
  virtual void SelectTitleFont() = 0;
  virtual void SelectBodyFont(const LogFont& font) = 0;
  // Word-wrapped at spaces, line feeds honoured, nothing taken for markup ("@", "&").
  virtual void DrawWrapped(const std::string& text, const CRect& area) = 0;
  // In the font selected last.
  virtual int TextWidth(const std::string& text) = 0;
  // A one-pixel frame just outside the field's rectangle.
  virtual void DrawFrame(const CRect& field) = 0;
};
