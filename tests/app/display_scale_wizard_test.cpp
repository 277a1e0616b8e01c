// The wizard on a high-density screen, as a customer there sees it: the virtual screen at
// 144 and 192 dots per inch with Xft.dpi saying the same, the real launcher, real input.
// The window is the design at 1.5 and 2 times, centred and cut to the scaled outline; the
// texts are that much larger and nothing runs into the fields; a login by clicks at the
// scaled points reaches the finished page, and End closes the wizard.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>

#include "app/display_scale.h"
#include "platform/png_image.h"
#include "platform/window_shape.h"
#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/screenshot.h"
#include "testkit/temp_world.h"

namespace {

constexpr int kDesignWidth = 683, kDesignHeight = 393;

struct Density {
  int dpi;
  int percent;
};

class ScaledWizardTest : public DemoWizardTest, public ::testing::WithParamInterface<Density> {
 protected:
  ScaledWizardTest() : scale_(GetParam().percent) {
    // Room for the window at the largest scale tested.
    screenWidth_ = 1600;
    screenHeight_ = 1000;
    screenDpi_ = GetParam().dpi;
  }
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(SetXResources("Xft.dpi:\t" + std::to_string(GetParam().dpi) + "\n"));
    StartLauncher();
  }

  std::map<std::string, int> Geometry() const {
    std::map<std::string, int> values;
    std::string text = RunCapture({"xdotool", "getwindowgeometry", "--shell", run_->Window()});
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
  }

  // A capture of the window alone (its place on the screen from the geometry).
  struct WindowPixels {
    Screenshot shot;
    int x = 0, y = 0;
    Rgb At(int wx, int wy) const { return shot.At(x + wx, y + wy); }
  };
  WindowPixels Capture(const std::string& name) const {
    WindowPixels pixels;
    auto g = Geometry();
    pixels.x = g["X"];
    pixels.y = g["Y"];
    EXPECT_TRUE(pixels.shot.Capture());
    pixels.shot.WritePng(world_.Root() + "/" + name + ".png");
    return pixels;
  }

  // Rows of the window's design rectangle at the scale that hold dark ink: how tall the
  // text there is on the screen.
  static int InkHeight(const WindowPixels& p, const Scaler& scale, const CRect& design) {
    const CRect r = scale.Px(design);
    int top = -1, bottom = -1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgb c = p.At(x, y);
        if (c.r + c.g + c.b < 3 * 90) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
      }
    return top < 0 ? 0 : bottom - top + 1;
  }

  void ClickAt(int designX, int designY) { ASSERT_TRUE(run_->Click(scale_.Px(designX), scale_.Px(designY))); }

  Scaler scale_;
};

TEST_P(ScaledWizardTest, TheDesignAtTheScreensScaleCentredShapedAndUsable) {
  // The window: the design's size at the scale, centred on the screen.
  auto g = Geometry();
  const int w = scale_.Px(kDesignWidth), h = scale_.Px(kDesignHeight);
  EXPECT_EQ(g["WIDTH"], w);
  EXPECT_EQ(g["HEIGHT"], h);
  EXPECT_EQ(g["X"], screenWidth_ / 2 - w / 2);
  EXPECT_EQ(g["Y"], screenHeight_ / 2 - h / 2);

  // Its outline, read back from the X server: the scaled mask's, pixel for pixel.
  PngImage mask;
  std::string bytes = TempWorld::ReadFile(std::string(LAUNCHER_BINARY_DIR) + "/generated/resources/skin/shape@" +
                                          std::to_string(scale_.Percent()) + ".png");
  ASSERT_TRUE(DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &mask));
  ShapeBitmap expected;
  ASSERT_TRUE(ShapeFromRgba(mask.rgba.data(), mask.width, mask.height, &expected));
  std::unique_ptr<Display, int (*)(Display*)> d(XOpenDisplay(nullptr), XCloseDisplay);
  ASSERT_TRUE(d);
  auto area = [](const std::vector<ShapeRect>& rects, int row) {
    long sum = 0;
    for (const ShapeRect& r : rects)
      if (row < 0 || (r.y <= row && row < r.y + r.height)) sum += static_cast<long>(r.width) * (row < 0 ? r.height : 1);
    return sum;
  };
  std::vector<ShapeRect> shape = ReadWindowShape(d.get(), std::stoul(run_->Window()));
  EXPECT_EQ(area(shape, -1), area(expected.rects, -1));
  for (int row : {0, 1, 5, h / 2, h - 1}) EXPECT_EQ(area(shape, row), area(expected.rects, row)) << "row " << row;
  EXPECT_LT(area(shape, 0), w);  // rounded corners
  EXPECT_EQ(area(shape, h / 2), w);

  // The login page: the title (14 px bold in the design, about 10 px of ink) and the body
  // text (12 px) are drawn that much larger, not the design's size.
  // Once painted: the login field's white and the panel's light face are on the screen.
  WindowPixels login;
  ASSERT_TRUE(WaitUntil(
      [&] {
        login = Capture("login-" + std::to_string(scale_.Percent()));
        Rgb panel = login.At(scale_.Px(560), scale_.Px(110));
        return login.At(scale_.Px(kLoginX), scale_.Px(kLoginY)) == Rgb{255, 255, 255} &&
               panel.r + panel.g + panel.b > 3 * 200;
      },
      10000));
  int title = InkHeight(login, scale_, CRect(175, 80, 575, 100));
  EXPECT_GE(title, scale_.Px(9));
  EXPECT_LE(title, scale_.Px(13));
  // The password label shows whole (about 73 design pixels of "Mot de passe") and ends
  // before its field begins: the field's white starts after the label's last ink on the
  // label's middle row.
  {
    const int y = scale_.Px(226);
    int firstInk = -1, lastInk = -1, fieldStart = -1;
    for (int x = scale_.Px(170); x < scale_.Px(575) && fieldStart < 0; ++x) {
      Rgb c = login.At(x, y);
      if (c.r + c.g + c.b < 3 * 90) {
        if (firstInk < 0) firstInk = x;
        lastInk = x;
      }
      bool white = true;
      for (int k = 0; k < scale_.Px(20) && white; ++k) white = login.At(x + k, y) == Rgb{255, 255, 255};
      if (white) fieldStart = x;
    }
    EXPECT_GT(lastInk, scale_.Px(170)) << "no label ink";
    EXPECT_GT(fieldStart, lastInk) << "the label runs into its field";
    EXPECT_GE(lastInk - firstInk, scale_.Px(65)) << "the label is cut";
  }

  // A wrong password by clicks at the scaled points: the red line in its scaled place.
  ClickAt(kLoginX, kLoginY);
  ASSERT_TRUE(run_->Type(kDemoLogin));
  ClickAt(kPasswordX, kPasswordY);
  ASSERT_TRUE(run_->Type("not the password"));
  ASSERT_TRUE(run_->Key("Return"));
  auto redInMessageLine = [&] {
    WindowPixels p = Capture("wrong-password-" + std::to_string(scale_.Percent()));
    const CRect r = scale_.Px(CRect(175, 260, 575, 300));
    int red = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        Rgb c = p.At(x, y);
        if (c.r > 180 && c.g < 90 && c.b < 90) ++red;
      }
    return red;
  };
  EXPECT_TRUE(WaitUntil([&] { return redInMessageLine() > scale_.Px(1) * scale_.Px(100); }, 15000));

  // The demo account to the finished page, and End at its scaled place.
  ClickAt(kPasswordX, kPasswordY);
  ASSERT_TRUE(run_->Key("ctrl+a"));
  ASSERT_TRUE(run_->Type(kDemoPassword));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return !FindInstallerReport(world_.DataHome(), true).empty(); }, 60000));
  // The finished picture of End replaces the disabled one once the installer says so.
  WaitUntil([] { return false; }, 500);
  Capture("finished-" + std::to_string(scale_.Percent()));
  ClickAt(kEndX, kEndY);
  EXPECT_EQ(run_->WaitForExit(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(Densities, ScaledWizardTest, ::testing::Values(Density{144, 150}, Density{192, 200}),
                         [](const ::testing::TestParamInfo<Density>& info) {
                           return "Dpi" + std::to_string(info.param.dpi);
                         });

}  // namespace
