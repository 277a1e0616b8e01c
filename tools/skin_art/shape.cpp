/*
 * Builds shapes as closures that return a signed distance. The basic ones compute it from their
 * geometry; the others call the shapes they hold with a changed point or change the result, so
 * calls nest as deep as the expression that built them. Parameters are captured by value, so a
 * shape can outlive the objects it was made from.
 */
#include "tools/skin_art/shape.h"

#include <algorithm>
#include <cmath>

namespace {

float SegmentDistance(float px, float py, Point a, Point b) {
  float vx = b.x - a.x, vy = b.y - a.y;
  float wx = px - a.x, wy = py - a.y;
  float len2 = vx * vx + vy * vy;
  // Clamping t to the ends of the segment is what makes the caps round. If a equals b, t stays 0
  // and the result is the distance to that point.
  float t = len2 > 0 ? std::clamp((wx * vx + wy * vy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(wx - vx * t, wy - vy * t);
}

}  // namespace

// Measures the distance to an inner box shrunk by radius, then subtracts radius, which rounds the
// corners. For (0, 0)-(10, 10) with radius 2, hx is 3: the point (12, 5) gives 4 - 2 = 2 and the
// centre gives -3 - 2 = -5.
Shape RoundedRect(float x0, float y0, float x1, float y1, float radius) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape Circle(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape Segment(Point a, Point b, float halfWidth) {
  return [=](float x, float y) { return SegmentDistance(x, y, a, b) - halfWidth; };
}

Shape Polyline(const std::vector<Point>& points, float halfWidth) {
  return [=](float x, float y) {
    float d = 1e9f;
    for (size_t i = 1; i < points.size(); ++i)
      d = std::min(d, SegmentDistance(x, y, points[i - 1], points[i]));
    return d - halfWidth;
  };
}

Shape Polygon(const std::vector<Point>& points) {
  // Distance to the nearest edge, negative when an even-odd crossing test says inside.
  return [=](float x, float y) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      Point a = points[j], b = points[i];
      d = std::min(d, SegmentDistance(x, y, a, b));
      // The first test also rules out level edges, so the division is not reached when b.y equals
      // a.y.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
    return inside ? -d : d;
  };
}

Shape Unite(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape Intersect(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape Subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape Outline(Shape s, float halfWidth) {
  return [=](float x, float y) { return std::fabs(s(x, y)) - halfWidth; };
}

Shape Grow(Shape s, float amount) {
  return [=](float x, float y) { return s(x, y) - amount; };
}

Shape Translate(Shape s, float dx, float dy) {
  return [=](float x, float y) { return s(x - dx, y - dy); };
}

Shape Rotate(Shape s, float cx, float cy, float degrees) {
  // The point is turned back by degrees before s is asked, so the shape itself turns forward,
  // which is clockwise with y pointing down.
  float rad = -degrees * 3.14159265f / 180.0f;
  float c = std::cos(rad), sn = std::sin(rad);
  return [=](float x, float y) {
    float dx = x - cx, dy = y - cy;
    return s(cx + dx * c - dy * sn, cy + dx * sn + dy * c);
  };
}
