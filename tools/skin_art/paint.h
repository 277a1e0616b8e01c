// Paints: the colour of a fill at each point.
#pragma once

#include <functional>
#include <vector>

#include "tools/skin_art/color.h"

using Paint = std::function<Color(float x, float y)>;

struct ColorStop {
  float at;  // 0..1 along the gradient
  Color color;
};

Paint Solid(Color c);
// Linear gradient from (x0, y0) to (x1, y1); stops must be in increasing order.
Paint Linear(float x0, float y0, float x1, float y1, std::vector<ColorStop> stops);
Paint Radial(float cx, float cy, float radius, std::vector<ColorStop> stops);
