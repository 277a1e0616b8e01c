// The page comparison's measure: which pixels count as differing, and which areas can be
// compared at all.
#include <gtest/gtest.h>

#include "../../tools/image_compare/image_difference.h"

namespace {

// A w x h picture of one grey, with the pixel at (px, py) set to its own colour.
PngImage Picture(int w, int h, unsigned char grey, int px = -1, int py = -1, unsigned char r = 0,
                 unsigned char g = 0, unsigned char b = 0) {
  PngImage image;
  image.width = w;
  image.height = h;
  image.rgba.assign(static_cast<size_t>(w) * h * 4, grey);
  if (px >= 0) {
    unsigned char* p = &image.rgba[(static_cast<size_t>(py) * w + px) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  return image;
}

TEST(ImageDifference, CountsPixelsPastTheLevelInAnyChannel) {
  const PngImage base = Picture(4, 4, 100);
  struct Case {
    const char* name;
    PngImage other;
    Area area;
    int level;
    long long differing;
  } cases[] = {
      {"same pictures", Picture(4, 4, 100), {0, 0, 4, 4}, 0, 0},
      {"within the level", Picture(4, 4, 116), {0, 0, 4, 4}, 16, 0},
      {"one past the level", Picture(4, 4, 117), {0, 0, 4, 4}, 16, 16},
      {"one channel of one pixel", Picture(4, 4, 100, 2, 1, 100, 100, 200), {0, 0, 4, 4}, 16, 1},
      {"darker counts as much as lighter", Picture(4, 4, 100, 2, 1, 50, 100, 100), {0, 0, 4, 4}, 16, 1},
      {"the pixel outside the area", Picture(4, 4, 100, 3, 3, 0, 0, 0), {0, 0, 3, 3}, 16, 0},
      {"the pixel at the area's corner", Picture(4, 4, 100, 1, 1, 0, 0, 0), {1, 1, 2, 2}, 16, 1},
  };
  for (const Case& c : cases) {
    Difference d = CompareArea(base, c.other, c.area, c.level);
    ASSERT_TRUE(d.comparable) << c.name;
    EXPECT_EQ(c.area.width * c.area.height, d.pixels) << c.name;
    EXPECT_EQ(c.differing, d.differing) << c.name;
  }
  EXPECT_DOUBLE_EQ(6.25, CompareArea(base, Picture(4, 4, 100, 0, 0, 0, 0, 0), {0, 0, 4, 4}, 16).Percent());
}

TEST(ImageDifference, AnAreaNotInsideBothPicturesIsNotCompared) {
  const PngImage a = Picture(4, 4, 100);
  const PngImage smaller = Picture(3, 4, 100);
  const Area cases[] = {{0, 0, 4, 4}, {-1, 0, 2, 2}, {0, 0, 0, 2}, {2, 2, 3, 1}};
  for (const Area& area : cases) {
    const PngImage& other = area.width == 4 ? smaller : a;
    EXPECT_FALSE(CompareArea(a, other, area, 0).comparable) << area.x << "," << area.y << " " << area.width;
  }
}

}  // namespace
