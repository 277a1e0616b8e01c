/*
 * Renders a text to a mask and fills it with a paint, placed so that the mask's pen origin lands
 * on a whole pixel.
 */
#include "tools/skin_art/skin_fonts.h"

#include <cmath>

void DrawText(Canvas& canvas, const FontFace& font, const std::string& utf8, float pixelSize,
              float x, float baseline, const Paint& paint, float opacity, float tracking) {
  TextMask text = font.Render(utf8, pixelSize, tracking);
  canvas.FillMask(text.mask, std::round(x) - text.originX, std::round(baseline) - text.baselineY,
                  paint, opacity);
}

float DrawCentredText(Canvas& canvas, const FontFace& font, const std::string& utf8,
                      float pixelSize, float cx, float cy, const Paint& paint, float opacity,
                      float tracking) {
  TextMask text = font.Render(utf8, pixelSize, tracking);
  // An advance of 31 centred on 100 starts at 84.5, rounded to 85; whole pixels keep the glyphs on
  // the grid they were rasterised for.
  float left = std::round(cx - text.advance / 2);
  float baseline = std::round(cy + font.CapHeight(pixelSize) / 2);
  canvas.FillMask(text.mask, left - text.originX, baseline - text.baselineY, paint, opacity);
  return left;
}
