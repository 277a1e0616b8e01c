// The two faces the artwork uses, and a helper that centres a label on a point.
#pragma once

#include <string>

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/font_library.h"

struct SkinFonts {
  const FontFace* bold = nullptr;
  const FontFace* regular = nullptr;
};

// Draws text centred on (cx, cy): horizontally by its advance, vertically by the
// capital height, so labels with and without accents sit on the same baseline.
// Returns the left edge of the text.
float DrawCentredText(Canvas& canvas, const FontFace& font, const std::string& utf8,
                      float pixelSize, float cx, float cy, const Paint& paint,
                      float opacity = 1.0f, float tracking = 0);
// Draws text with its pen starting at (x, baseline).
void DrawText(Canvas& canvas, const FontFace& font, const std::string& utf8, float pixelSize,
              float x, float baseline, const Paint& paint, float opacity = 1.0f,
              float tracking = 0);
