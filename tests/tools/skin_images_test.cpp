// The skin the build makes from its SVG sources against the images the launcher shipped
// before (tests/tools/skin_reference): same sizes, the same window shape, and pictures
// that differ only by what another renderer draws differently (edges, glyph shapes).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png_image.h"
#include "platform/window_shape.h"

namespace {

const std::string kMade = std::string(LAUNCHER_BINARY_DIR) + "/generated/resources/skin/";
const std::string kReference = std::string(LAUNCHER_SOURCE_DIR) + "/tests/tools/skin_reference/";

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Load(const std::string& path, PngImage* image) {
  std::vector<unsigned char> bytes = ReadBytes(path);
  return DecodePng(bytes.data(), bytes.size(), image);
}

// How far two pictures of one size are apart, on a 0..255 scale, over premultiplied
// colour and coverage.
struct Distance {
  double coverage = 0;  // difference of the mean alpha
  double blocks = 0;    // mean difference of 6 x 6 block averages: the picture as a whole
  double worstBlock = 0;
};

Distance Compare(const PngImage& a, const PngImage& b) {
  constexpr int kBlock = 6;
  Distance d;
  double alphaA = 0, alphaB = 0, sum = 0;
  int count = 0;
  for (int by = 0; by < a.height; by += kBlock) {
    for (int bx = 0; bx < a.width; bx += kBlock) {
      double meanA[4] = {}, meanB[4] = {};
      int n = 0;
      for (int y = by; y < std::min(by + kBlock, a.height); ++y) {
        for (int x = bx; x < std::min(bx + kBlock, a.width); ++x, ++n) {
          const unsigned char* pa = &a.rgba[(static_cast<size_t>(y) * a.width + x) * 4];
          const unsigned char* pb = &b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
          for (int c = 0; c < 3; ++c) {
            meanA[c] += pa[c] * pa[3] / 255.0;
            meanB[c] += pb[c] * pb[3] / 255.0;
          }
          meanA[3] += pa[3];
          meanB[3] += pb[3];
        }
      }
      double diff = 0;
      for (int c = 0; c < 4; ++c) diff += std::fabs(meanA[c] - meanB[c]) / n / 4;
      alphaA += meanA[3];
      alphaB += meanB[3];
      sum += diff;
      d.worstBlock = std::max(d.worstBlock, diff);
      ++count;
    }
  }
  const double pixels = static_cast<double>(a.width) * a.height;
  d.coverage = std::fabs(alphaA - alphaB) / pixels;
  d.blocks = sum / count;
  return d;
}

TEST(SkinImages, MadeFromTheSvgSourcesLikeTheShippedOnes) {
  // Limits on the 0..255 scale; the captions' and the wordmark's glyphs are drawn by another
  // text renderer, which moves their edges by a pixel here and there.
  struct Case {
    const char* file;
    int width, height;
    double blocks, worstBlock;
  } cases[] = {
      {"background.png", 683, 393, 1.0, 16},   {"logo.png", 138, 41, 6.0, 60},
      {"icon.png", 48, 48, 1.0, 4},            {"bnext_on.png", 126, 42, 3.5, 48},
      {"bnext_ov.png", 126, 42, 3.5, 48},      {"bprev_on.png", 126, 42, 3.5, 48},
      {"bprev_ov.png", 126, 42, 3.5, 48},      {"bprev_di.png", 126, 42, 3.5, 48},
      {"bend_on.png", 260, 42, 3.5, 48},       {"bend_ov.png", 260, 42, 3.5, 48},
      {"bend_di2.png", 260, 42, 3.5, 48},      {"binstallfinished_on.png", 126, 42, 3.5, 48},
      {"binstallfinished_ov.png", 126, 42, 3.5, 48}, {"bclose_on.png", 20, 20, 1.5, 8},
      {"bclose_ov.png", 20, 20, 1.5, 8},       {"bminimize_on.png", 20, 20, 1.5, 8},
  };
  constexpr double kCoverage = 2.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PngImage made, reference;
    ASSERT_TRUE(Load(kMade + c.file, &made));
    ASSERT_TRUE(Load(kReference + c.file, &reference));
    EXPECT_EQ(made.width, c.width);
    EXPECT_EQ(made.height, c.height);
    ASSERT_EQ(made.width, reference.width);
    ASSERT_EQ(made.height, reference.height);
    Distance d = Compare(made, reference);
    EXPECT_LE(d.coverage, kCoverage);
    EXPECT_LE(d.blocks, c.blocks);
    EXPECT_LE(d.worstBlock, c.worstBlock);
  }
}

TEST(SkinImages, TheWindowKeepsItsShape) {
  std::vector<unsigned char> made = ReadBytes(kMade + "shape.bmp"), reference = ReadBytes(kReference + "shape.bmp");
  ShapeBitmap madeShape, referenceShape;
  ASSERT_TRUE(ShapeFromBitmap(made.data(), made.size(), &madeShape));
  ASSERT_TRUE(ShapeFromBitmap(reference.data(), reference.size(), &referenceShape));
  EXPECT_EQ(madeShape.width, 683);
  EXPECT_EQ(madeShape.height, 393);
  auto area = [](const ShapeBitmap& s) {
    long n = 0;
    for (const ShapeRect& r : s.rects) n += static_cast<long>(r.width) * r.height;
    return n;
  };
  EXPECT_EQ(area(madeShape), area(referenceShape));
  ASSERT_EQ(madeShape.rects.size(), referenceShape.rects.size());
  for (size_t i = 0; i < madeShape.rects.size(); ++i) {
    const ShapeRect &m = madeShape.rects[i], &r = referenceShape.rects[i];
    EXPECT_TRUE(m.x == r.x && m.y == r.y && m.width == r.width && m.height == r.height) << "row " << r.y;
  }
}

}  // namespace
