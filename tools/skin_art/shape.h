// Shapes as signed distance functions: negative inside, positive outside, in pixels.
// The canvas turns the distance at a pixel centre into coverage, which gives
// anti-aliased edges without supersampling; blurred edges give soft shadows.
#pragma once

#include <functional>
#include <vector>

struct Point {
  float x, y;
};

using Shape = std::function<float(float x, float y)>;

Shape RoundedRect(float x0, float y0, float x1, float y1, float radius);
Shape Circle(float cx, float cy, float radius);
// A stroke from a to b with round caps.
Shape Segment(Point a, Point b, float halfWidth);
// Round-capped, round-joined strokes through the points.
Shape Polyline(const std::vector<Point>& points, float halfWidth);
Shape Polygon(const std::vector<Point>& points);

Shape Unite(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// The outline of a shape, halfWidth on each side of its edge.
Shape Outline(Shape s, float halfWidth);
// Grows (positive) or shrinks (negative) a shape.
Shape Grow(Shape s, float amount);
Shape Translate(Shape s, float dx, float dy);
Shape Rotate(Shape s, float cx, float cy, float degrees);
