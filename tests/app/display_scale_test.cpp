// The display scale: which source wins, how a density is rounded, what fits the screen,
// the design-to-screen arithmetic, and that the skin exists at every scale it rounds to.
#include "app/display_scale.h"

#include <gtest/gtest.h>

#include "platform/png_image.h"
#include "platform/resource.h"
#include "platform/window_shape.h"

namespace {

constexpr int kFaceWidth = 683, kFaceHeight = 393;

TEST(DisplayScale, FirstGivenSourceRoundedToTheNearestScale) {
  struct Case {
    const char* setting;
    const char* gdkScale;
    const char* xftDpi;
    double screenDpi;
    int percent;
  } cases[] = {
      {"", "", "", 0, 100},           // nothing known
      {"", "", "", 96, 100},          // the reference density
      {"", "", "", 100, 100},         // Xvfb's default
      {"", "", "", 144, 150},         // physical density alone
      {"", "", "", 192, 200},
      {"", "", "192", 96, 200},       // Xft.dpi before the physical density
      {"", "", "120", 192, 125},
      {"", "", "168", 0, 175},
      {"", "", "240", 0, 250},
      {"", "", "288", 0, 300},
      {"", "", " 144", 0, 150},       // blanks around the number
      {"", "2", "96", 96, 200},       // GDK_SCALE before Xft.dpi
      {"", "1", "192", 192, 100},
      {"1.5", "2", "288", 288, 150},  // the support setting before everything
      {"3", "", "", 0, 300},
      {"1.125", "", "", 0, 100},      // a tie goes to the smaller scale
      {"1.13", "", "", 0, 125},
      {"1.374", "", "", 0, 125},
      {"2.25", "", "", 0, 200},
      {"2.26", "", "", 0, 250},
      {"0.5", "", "", 0, 100},        // below the smallest
      {"8", "", "", 0, 300},          // above the largest
      {"big", "2", "", 0, 200},       // not a number: the next source
      {"-2", "", "144", 0, 150},
      {"0", "", "", 192, 200},
      {"1.5x", "", "", 0, 100},
      {"", "nan", "", 0, 100},
      {"", "", "inf", 144, 150},
  };
  for (const Case& c : cases) {
    ScaleSources s;
    s.setting = c.setting;
    s.gdkScale = c.gdkScale;
    s.xftDpi = c.xftDpi;
    s.screenDpi = c.screenDpi;
    EXPECT_EQ(ChooseScalePercent(s, kFaceWidth, kFaceHeight), c.percent)
        << "setting '" << c.setting << "' GDK_SCALE '" << c.gdkScale << "' Xft.dpi '" << c.xftDpi << "' screen "
        << c.screenDpi;
  }
}

TEST(DisplayScale, LowersTheScaleUntilTheWindowFitsTheScreen) {
  struct Case {
    const char* setting;
    int width, height;
    int percent;
  } cases[] = {
      {"3", 2049, 1179, 300},  // exactly the window at 3
      {"3", 2048, 1179, 250},
      {"3", 1920, 1080, 250},  // 1708 x 983
      {"2", 1366, 786, 200},
      {"2", 1365, 786, 175},
      {"2", 1280, 800, 175},   // 1195 x 688
      {"2", 1024, 768, 125},   // 854 x 491
      {"2", 800, 600, 100},
      {"2", 640, 480, 100},    // never below the design size
      {"2", 0, 0, 200},        // screen unknown: as asked
  };
  for (const Case& c : cases) {
    ScaleSources s;
    s.setting = c.setting;
    s.screenWidth = c.width;
    s.screenHeight = c.height;
    EXPECT_EQ(ChooseScalePercent(s, kFaceWidth, kFaceHeight), c.percent) << c.width << " x " << c.height;
  }
}

TEST(DisplayScale, DesignPixelsToTheScreenAndBack) {
  for (int percent : kScalePercents) {
    Scaler scale(percent);
    for (int v = -50; v <= 2000; ++v) {
      ASSERT_EQ(scale.Design(scale.Px(v)), v) << percent << " % of " << v;
      // Covering never gives less than what it covers.
      ASSERT_GE(scale.Px(scale.DesignCovering(v)), v) << percent << " % of " << v;
    }
  }
  // Halves away from zero, as the build sizes the pictures.
  EXPECT_EQ(Scaler(125).Px(126), 158);  // 157.5
  EXPECT_EQ(Scaler(125).Px(42), 53);    // 52.5
  EXPECT_EQ(Scaler(175).Px(683), 1195);
  EXPECT_EQ(Scaler(150).Px(CRect(175, 80, 575, 130)), CRect(263, 120, 863, 195));
  EXPECT_EQ(Scaler(100).Px(CRect(1, 2, 3, 4)), CRect(1, 2, 3, 4));
  EXPECT_EQ(ScaledResourceName("IDR_BACKGR1", 150), "IDR_BACKGR1@150");
  EXPECT_EQ(ScaledResourceName("IDR_BACKGR1", 100), "IDR_BACKGR1");
}

// Every picture the wizard draws exists at every scale, at that scale's size, and the
// window's outline with it.
TEST(DisplayScale, TheSkinIsEmbeddedAtEveryScale) {
  struct Picture {
    const char* name;
    int width, height;
  } pictures[] = {{"IDR_BACKGR1", 683, 393}, {"IDR_LOGO", 138, 41},    {"BNEXT_ON", 126, 42},
                  {"BNEXT_OV", 126, 42},     {"BPREV_ON", 126, 42},    {"BPREV_OV", 126, 42},
                  {"BPREV_DI", 126, 42},     {"BEND_ON", 260, 42},     {"BEND_OV", 260, 42},
                  {"BEND_DI2", 260, 42},     {"BINSTALLFINISHED_ON", 126, 42},
                  {"BINSTALLFINISHED_OV", 126, 42}, {"BCLOSE_ON", 20, 20}, {"BCLOSE_OV", 20, 20},
                  {"BMINIMIZE_ON", 20, 20}};
  for (int percent : kScalePercents) {
    Scaler scale(percent);
    for (const Picture& p : pictures) {
      ResourceBytes bytes = FindResource("PNG", ScaledResourceName(p.name, percent).c_str());
      int w = 0, h = 0;
      ASSERT_TRUE(bytes && ReadPngSize(bytes.data, bytes.size, &w, &h)) << p.name << " at " << percent;
      EXPECT_EQ(w, scale.Px(p.width)) << p.name << " at " << percent;
      EXPECT_EQ(h, scale.Px(p.height)) << p.name << " at " << percent;
    }
    if (percent == 100) continue;
    ResourceBytes mask = FindResource("PNG", ScaledResourceName("132", percent).c_str());
    PngImage pixels;
    ShapeBitmap shape;
    ASSERT_TRUE(mask && DecodePng(mask.data, mask.size, &pixels)) << percent;
    ASSERT_TRUE(ShapeFromRgba(pixels.rgba.data(), pixels.width, pixels.height, &shape));
    EXPECT_EQ(shape.width, scale.Px(kFaceWidth));
    EXPECT_EQ(shape.height, scale.Px(kFaceHeight));
    // Rounded corners: the first row is narrower than the middle one, which spans the face.
    ASSERT_FALSE(shape.rects.empty());
    EXPECT_EQ(shape.rects.front().y, 0);
    EXPECT_GT(shape.rects.front().x, 0);
    int middle = shape.height / 2;
    for (const ShapeRect& r : shape.rects)
      if (r.y == middle) {
        EXPECT_EQ(r.width, shape.width) << percent;
      }
  }
}

}  // namespace
