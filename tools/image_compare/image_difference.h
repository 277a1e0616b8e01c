// How far two pictures of the same area differ: the share of pixels whose red, green or
// blue values differ by more than a level. Used to hold two builds' pages to one look.
#pragma once

#include <string>

#include "platform/png_image.h"

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Difference {
  bool comparable = false;  // both pictures hold the whole area
  long long pixels = 0;     // in the area
  long long differing = 0;  // by more than the level in a channel
  double Percent() const { return pixels ? 100.0 * differing / pixels : 0.0; }
};

Difference CompareArea(const PngImage& a, const PngImage& b, const Area& area, int level);
