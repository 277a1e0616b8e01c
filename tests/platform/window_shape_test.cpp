// The window outline from a bitmap: runs of non-magenta pixels.
#include "platform/window_shape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/resource.h"

namespace {

// A 24-bit bitmap from rows of letters, top row first: 'M' magenta, anything else grey.
std::vector<unsigned char> Bitmap(const std::vector<std::string>& rows, bool fileHeader = true, bool topDown = false) {
  // Needs at least one row. The first row's length sets the width and no other row is checked
  // against it, so rows must be equally long.
  int h = static_cast<int>(rows.size());
  int w = static_cast<int>(rows[0].size());
  // Bitmap rows are stored in multiples of 4 bytes: width 4 takes 12 bytes as it is, width 5 takes
  // 15 and is rounded up to 16.
  int stride = (w * 3 + 3) & ~3;
  std::vector<unsigned char> out;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto le16 = [&](uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  // A bitmap kept as a resource has no file header and starts at the info header, so tests can ask
  // for either form. With it, pixels begin at 14 + 40 = 54.
  if (fileHeader) {
    out.push_back('B');
    out.push_back('M');
    le32(54 + stride * h);
    le32(0);
    le32(54);
  }
  le32(40);
  le32(static_cast<uint32_t>(w));
  // A negative height is how the format marks rows stored top first; the cast keeps its two's
  // complement bits for le32.
  le32(static_cast<uint32_t>(topDown ? -h : h));
  le16(1);
  le16(24);
  le32(0);
  le32(stride * h);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  for (int i = 0; i < h; ++i) {
    // Bottom-up storage starts with the last row: of three rows, i = 0 writes rows[2].
    const std::string& row = rows[topDown ? i : h - 1 - i];
    for (char c : row) {
      if (c == 'M') out.insert(out.end(), {255, 0, 255});  // B, G, R
      else out.insert(out.end(), {128, 128, 128});
    }
    // Padding is zero, which is not magenta, so for width 3 a reader that took the 3 spare bytes
    // for a pixel would report a run too far.
    for (int p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

std::vector<std::vector<int>> Runs(const ShapeBitmap& s) {
  std::vector<std::vector<int>> out;
  for (const ShapeRect& r : s.rects) out.push_back({r.x, r.y, r.width, r.height});
  return out;
}

TEST(WindowShapeTest, RunsTable) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::vector<int>> runs;
  } cases[] = {
      {"all magenta row adds nothing", {"MMMM", "...."}, {{0, 1, 4, 1}}},
      {"row without magenta spans the width", {"....."}, {{0, 0, 5, 1}}},
      {"rounded corners", {"M..M", "....", "M..M"}, {{1, 0, 2, 1}, {0, 1, 4, 1}, {1, 2, 2, 1}}},
      {"several runs in a row", {".M..M."}, {{0, 0, 1, 1}, {2, 0, 2, 1}, {5, 0, 1, 1}}},
      {"odd width with row padding", {"MMM", ".M."}, {{0, 1, 1, 1}, {2, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    for (bool header : {true, false}) {
      for (bool topDown : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (header ? " with" : " without") + " file header" +
                     (topDown ? ", top-down" : ""));
        std::vector<unsigned char> bmp = Bitmap(c.rows, header, topDown);
        ShapeBitmap shape;
        ASSERT_TRUE(ShapeFromBitmap(bmp.data(), bmp.size(), &shape));
        EXPECT_EQ(static_cast<int>(c.rows[0].size()), shape.width);
        EXPECT_EQ(static_cast<int>(c.rows.size()), shape.height);
        EXPECT_EQ(c.runs, Runs(shape));
      }
    }
    // The same rows as RGBA pixels (the mask of another scale): the same runs.
    SCOPED_TRACE(std::string(c.name) + " as RGBA");
    const int width = static_cast<int>(c.rows[0].size()), height = static_cast<int>(c.rows.size());
    std::vector<unsigned char> rgba;
    for (const std::string& row : c.rows)
      for (char p : row) {
        bool magenta = p == 'M';
        rgba.insert(rgba.end(), {static_cast<unsigned char>(magenta ? 255 : 0), 0,
                                 static_cast<unsigned char>(magenta ? 255 : 0), 255});
      }
    ShapeBitmap shape;
    ASSERT_TRUE(ShapeFromRgba(rgba.data(), width, height, &shape));
    EXPECT_EQ(width, shape.width);
    EXPECT_EQ(height, shape.height);
    EXPECT_EQ(c.runs, Runs(shape));
  }
  ShapeBitmap none;
  EXPECT_FALSE(ShapeFromRgba(nullptr, 4, 4, &none));
  unsigned char pixel[4] = {};
  EXPECT_FALSE(ShapeFromRgba(pixel, 0, 1, &none));
}

TEST(WindowShapeTest, NearMagentaIsInside) {
  std::vector<unsigned char> bmp = Bitmap({"MM"});
  // Offset 54 is the first byte after both headers. The second pixel stays magenta, so the run
  // must be one pixel wide.
  bmp[54] = 254;  // first pixel's blue: no longer pure magenta
  ShapeBitmap shape;
  ASSERT_TRUE(ShapeFromBitmap(bmp.data(), bmp.size(), &shape));
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 1, 1}}), Runs(shape));
}

TEST(WindowShapeTest, BadBitmapsAreRefused) {
  std::vector<unsigned char> good = Bitmap({"M..M", "...."});
  struct Case {
    const char* name;
    // Offsets count from the file header, which the good bitmap has. It is 54 + 2 * 12 = 78 bytes
    // long. The huge height is 0x0FFFFFFF rows, which at 12 bytes each exceeds a signed 32-bit
    // size.
    std::function<void(std::vector<unsigned char>&)> spoil;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"truncated pixels", [](auto& b) { b.resize(b.size() - 3); }},
      {"header only", [](auto& b) { b.resize(30); }},
      {"8 bits per pixel", [](auto& b) { b[28] = 8; }},
      {"compressed", [](auto& b) { b[30] = 1; }},
      {"zero width", [](auto& b) { b[18] = b[19] = b[20] = b[21] = 0; }},
      {"huge height", [](auto& b) { b[22] = 0xFF; b[23] = 0xFF; b[24] = 0xFF; b[25] = 0x0F; }},
      {"pixel offset past the end", [](auto& b) { b[10] = 0xFF; b[11] = 0xFF; }},
      {"header size past the end", [](auto& b) { b[14] = 0xFF; b[15] = 0xFF; }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one refusal cannot be caused by the damage of an earlier
    // case.
    std::vector<unsigned char> bmp = good;
    c.spoil(bmp);
    ShapeBitmap shape;
    EXPECT_FALSE(ShapeFromBitmap(bmp.data(), bmp.size(), &shape)) << c.name;
    EXPECT_TRUE(shape.rects.empty()) << c.name;
  }
}

TEST(WindowShapeTest, TheSkinBitmapHasTheWindowSize) {
  ResourceBytes bmp = FindResource("BITMAP", 132);
  if (!bmp) GTEST_SKIP() << "no shape bitmap embedded";
  ShapeBitmap shape;
  ASSERT_TRUE(ShapeFromBitmap(bmp.data, bmp.size, &shape));
  EXPECT_EQ(683, shape.width);
  EXPECT_EQ(393, shape.height);
  // The corners are outside, the middle row is one full run.
  ASSERT_FALSE(shape.rects.empty());
  EXPECT_GT(shape.rects.front().x, 0);
  // Row 196 is the middle of 393 rows counted from 0, with 196 rows on either side.
  bool middleFull = false;
  for (const ShapeRect& r : shape.rects)
    if (r.y == 196 && r.x == 0 && r.width == 683) middleFull = true;
  EXPECT_TRUE(middleFull);
}

}  // namespace
