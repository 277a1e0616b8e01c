// An RGBA drawing surface with anti-aliased fills, soft shadows and text masks.
// Pixels are kept premultiplied in floating point and composited source-over.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin_art/paint.h"
#include "tools/skin_art/shape.h"

// A coverage map (0..1 per pixel), such as rendered text.
struct Mask {
  int width = 0, height = 0;
  std::vector<float> coverage;
  float at(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f);
  // A blurred copy of the shape: full strength inside, fading out over blur pixels
  // on either side of the edge.
  void Shadow(const Shape& shape, Color color, float blur);
  // Paints through a coverage mask placed with its top-left corner at (x, y).
  void FillMask(const Mask& mask, float x, float y, const Paint& paint, float opacity = 1.0f);
  // Composites another canvas at (x, y).
  void Draw(const Canvas& source, int x, int y);

  // Straight alpha for the given pixel.
  Color Pixel(int x, int y) const;
  // Keeps the pixels where keep is true and clears the others to transparent.
  void ClipTo(const std::vector<bool>& keep);
  // 8-bit straight-alpha RGBA rows, top-down. Colour channels get a tiny fixed dither
  // so gentle gradients do not band; alpha is rounded exactly.
  std::vector<uint8_t> ToRgba8() const;

 private:
  void Blend(int x, int y, Color c, float coverage);

  int width_, height_;
  std::vector<float> pixels_;  // premultiplied r, g, b, a
};
