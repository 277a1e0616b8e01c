// A window outline cut from a bitmap: every run of pixels that are not pure magenta
// (255, 0, 255) becomes a one-row rectangle; the union of the rectangles is the window.
#pragma once

#include <cstddef>
#include <vector>

class Fl_Window;

struct ShapeRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ShapeBitmap {
  int width = 0;
  int height = 0;
  std::vector<ShapeRect> rects;
};

// Parses a 24-bit (or 32-bit) uncompressed bitmap, with or without its 14-byte file
// header, and collects the runs row by row from the top. False for anything else.
bool ShapeFromBitmap(const unsigned char* data, size_t size, ShapeBitmap* out);
// The same runs from decoded RGBA pixels (the shape's PNG mask at other scales), rows
// top to bottom; false for an empty or oversized image.
bool ShapeFromRgba(const unsigned char* rgba, int width, int height, ShapeBitmap* out);

// Sets the bounding shape of a shown window; call right after show(), before the first
// flush, so the window is never mapped with its full rectangle. False when the window has
// no X window or the server lacks the SHAPE extension.
bool ApplyWindowShape(Fl_Window* window, const std::vector<ShapeRect>& rects);

// The bounding shape as the X server holds it (display: an X Display*, or null for FLTK's
// connection). A window without a shape reads back as its own rectangle.
std::vector<ShapeRect> ReadWindowShape(void* display, unsigned long window);
