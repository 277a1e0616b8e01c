/*
 * Composites shapes, shadows, masks and other canvases into one float buffer and turns it into
 * bytes at the end. Fill, Shadow and FillMask work out a coverage per pixel and hand it to Blend,
 * which premultiplies the colour; Draw combines two premultiplied buffers directly. Pixel divides
 * the alpha out again, and ToRgba8 reads through it.
 */
#include "tools/skin_art/canvas.h"

#include <algorithm>
#include <cmath>

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0.0f) {}

// Pixels off the canvas are ignored, so masks may hang over the edge. White at alpha 0.5 over
// opaque black gives 0.5 + 0 * 0.5 = 0.5 per channel and alpha 0.5 + 1 * 0.5 = 1.
void Canvas::Blend(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
  if (a <= 0) return;
  float* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  float keep = 1 - a;
  p[0] = c.r * a + p[0] * keep;
  p[1] = c.g * a + p[1] * keep;
  p[2] = c.b * a + p[2] * keep;
  p[3] = a + p[3] * keep;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float cx = x + 0.5f, cy = y + 0.5f;
      // The shape gives a distance in pixels, negative inside, taken at the pixel's centre. A
      // distance of -0.5 covers fully, 0 half and 0.5 not at all.
      float coverage = std::clamp(0.5f - shape(cx, cy), 0.0f, 1.0f);
      if (coverage > 0) Blend(x, y, paint(cx, cy), coverage * opacity);
    }
  }
}

void Canvas::Shadow(const Shape& shape, Color color, float blur) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float d = shape(x + 0.5f, y + 0.5f);
      if (d >= blur) continue;
      float t = std::clamp((d + blur) / (2 * blur), 0.0f, 1.0f);
      // A smoothstep falloff: strength is 1 at d = -blur, 0.5 on the edge and 0 at d = blur.
      float strength = 1 - t * t * (3 - 2 * t);
      Blend(x, y, color, strength);
    }
  }
}

void Canvas::FillMask(const Mask& mask, float x, float y, const Paint& paint, float opacity) {
  // Masks are placed on whole pixels; callers round their positions.
  int ox = static_cast<int>(std::lround(x)), oy = static_cast<int>(std::lround(y));
  for (int my = 0; my < mask.height; ++my) {
    for (int mx = 0; mx < mask.width; ++mx) {
      float coverage = mask.at(mx, my);
      if (coverage <= 0) continue;
      int px = ox + mx, py = oy + my;
      Blend(px, py, paint(px + 0.5f, py + 0.5f), coverage * opacity);
    }
  }
}

void Canvas::Draw(const Canvas& source, int x, int y) {
  for (int sy = 0; sy < source.height_; ++sy) {
    for (int sx = 0; sx < source.width_; ++sx) {
      int px = x + sx, py = y + sy;
      // Needed here because this loop writes without going through Blend.
      if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
      const float* s = &source.pixels_[(static_cast<size_t>(sy) * source.width_ + sx) * 4];
      float* p = &pixels_[(static_cast<size_t>(py) * width_ + px) * 4];
      float keep = 1 - s[3];
      for (int i = 0; i < 4; ++i) p[i] = s[i] + p[i] * keep;
    }
  }
}

// The position is not checked and must lie on the canvas. Zero alpha returns early to avoid
// dividing by zero.
Color Canvas::Pixel(int x, int y) const {
  const float* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  if (p[3] <= 0) return Color{0, 0, 0, 0};
  return Color{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// keep is row by row from the top and must not have more entries than the canvas has pixels.
void Canvas::ClipTo(const std::vector<bool>& keep) {
  for (size_t i = 0; i < keep.size(); ++i)
    if (!keep[i]) std::fill_n(&pixels_[i * 4], 4, 0.0f);
}

std::vector<uint8_t> Canvas::ToRgba8() const {
  // A 4x4 ordered dither of at most half a step.
  static const float kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      Color c = Pixel(x, y);
      uint8_t* o = &out[(static_cast<size_t>(y) * width_ + x) * 4];
      // Shifts rounding by less than a quarter step either way: 100.4 becomes 101 in 5 of 16
      // pixels, while an exact 100 stays 100.
      float dither = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
      const float channels[3] = {c.r, c.g, c.b};
      for (int i = 0; i < 3; ++i)
        o[i] = static_cast<uint8_t>(std::clamp(std::floor(channels[i] * 255 + 0.5f + dither * 0.5f), 0.0f, 255.0f));
      o[3] = static_cast<uint8_t>(std::clamp(std::lround(c.a * 255), 0L, 255L));
      if (o[3] == 0) o[0] = o[1] = o[2] = 0;
    }
  }
  return out;
}
