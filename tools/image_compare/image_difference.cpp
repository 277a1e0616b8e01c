#include "image_difference.h"

#include <cstdlib>

Difference CompareArea(const PngImage& a, const PngImage& b, const Area& area, int level) {
  Difference d;
  auto holds = [&](const PngImage& image) {
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && area.x + area.width <= image.width &&
           area.y + area.height <= image.height &&
           image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
  };
  if (!holds(a) || !holds(b)) return d;
  d.comparable = true;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      const unsigned char* p = &a.rgba[(static_cast<size_t>(y) * a.width + x) * 4];
      const unsigned char* q = &b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
      ++d.pixels;
      for (int k = 0; k < 3; ++k) {
        if (std::abs(p[k] - q[k]) > level) {
          ++d.differing;
          break;
        }
      }
    }
  }
  return d;
}
