/*
 * Builds paints as closures that hold copies of their parameters. The gradients turn a point into
 * a position t, clamp it to 0..1 and let Sample blend the two stops around it, so the list of
 * stops must not be empty.
 */
#include "tools/skin_art/paint.h"

#include <algorithm>
#include <cmath>

namespace {

Color Sample(const std::vector<ColorStop>& stops, float t) {
  if (t <= stops.front().at) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    // Two stops at one position give a hard edge: t at that position takes the first, just above
    // it the second.
    if (t <= stops[i].at) {
      float span = stops[i].at - stops[i - 1].at;
      float u = span > 0 ? (t - stops[i - 1].at) / span : 1.0f;
      // Smooth the ramp a little so the stop positions do not show as creases.
      u = u * u * (3 - 2 * u) * 0.5f + u * 0.5f;
      return Mix(stops[i - 1].color, stops[i].color, u);
    }
  }
  return stops.back().color;
}

}  // namespace

Paint Solid(Color c) {
  return [=](float, float) { return c; };
}

Paint Linear(float x0, float y0, float x1, float y1, std::vector<ColorStop> stops) {
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  return [=](float x, float y) {
    // Projects the point onto the axis: from (0, 0) to (10, 0), the point (5, 7) gives 50 / 100 =
    // 0.5.
    float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0f;
    return Sample(stops, std::clamp(t, 0.0f, 1.0f));
  };
}

Paint Radial(float cx, float cy, float radius, std::vector<ColorStop> stops) {
  return [=](float x, float y) {
    float t = std::hypot(x - cx, y - cy) / radius;
    return Sample(stops, std::clamp(t, 0.0f, 1.0f));
  };
}
