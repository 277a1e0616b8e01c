// Colours with straight (not premultiplied) alpha, channels 0..1.
#pragma once

#include <cstdint>

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB, fully opaque unless an alpha is given.
constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
  return Color{((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
               alpha};
}

constexpr Color WithAlpha(Color c, float alpha) { return Color{c.r, c.g, c.b, alpha}; }

constexpr Color Mix(Color a, Color b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}
