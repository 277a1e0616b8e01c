// The wait the customer sees: the real launcher under a virtual X server of its own, the
// stand-in slow on purpose. Past 300 ms of a service wait the page shows the waiting line
// under the fields and the window the busy cursor; both go when the reply is there; a reply
// faster than that shows neither, not even for a frame.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/screenshot.h"
#include "testkit/standin_process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

constexpr int kFaceX = 60, kFaceY = 330;  // the left band of the face: no control there
// Where the waiting line (and a failure's red line) is drawn, in window coordinates.
constexpr int kLineLeft = 175, kLineTop = 260, kLineRight = 575, kLineBottom = 300;

DisplayPtr OpenDisplay() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

struct LineArea {
  int dark = 0;  // text pixels of the body colour (the waiting line)
  int red = 0;   // text pixels of a failure's line
};

bool ReadLineArea(const std::string& windowId, LineArea* out) {
  DisplayPtr d = OpenDisplay();
  if (!d) return false;
  Window child;
  int ox = 0, oy = 0;
  if (!XTranslateCoordinates(d.get(), std::stoul(windowId), DefaultRootWindow(d.get()), 0, 0, &ox, &oy, &child))
    return false;
  XImage* image = XGetImage(d.get(), DefaultRootWindow(d.get()), ox + kLineLeft, oy + kLineTop,
                            kLineRight - kLineLeft, kLineBottom - kLineTop, AllPlanes, ZPixmap);
  if (!image) return false;
  *out = LineArea();
  for (int y = 0; y < kLineBottom - kLineTop; ++y)
    for (int x = 0; x < kLineRight - kLineLeft; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (r < 90 && g < 90 && b < 90) ++out->dark;
      if (r > 170 && g < 90 && b < 90) ++out->red;
    }
  XDestroyImage(image);
  return true;
}

// The pointer's cursor as the server shows it now: size, hot spot and pixels.
std::vector<unsigned long> CursorNow() {
  DisplayPtr d = OpenDisplay();
  std::vector<unsigned long> shape;
  if (!d) return shape;
  XFixesCursorImage* image = XFixesGetCursorImage(d.get());
  if (!image) return shape;
  shape = {image->width, image->height, image->xhot, image->yhot};
  shape.insert(shape.end(), image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return shape;
}

std::string ScreenshotFolder() {
  std::string folder = LAUNCHER_BINARY_DIR "/test-screenshots/wait";
  fs::create_directories(folder);
  return folder;
}

class ServiceWaitTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartLauncher();
  }
  void SlowCheckFlags(int delayMs) {
    StandinFault f;
    f.endpoint = "swi/SWI-C-CHECKFLAGS.PHP";
    f.delayMs = delayMs;
    ASSERT_TRUE(standin_->SetFault(f));
  }
};

TEST_F(ServiceWaitTest, AThreeSecondCheckFlagsShowsTheWaitingLineAndTheBusyCursorUntilItEnds) {
  SlowCheckFlags(3000);
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, "wrong password"));
  ASSERT_TRUE(run_->Xdo({"mousemove", "--window", "%W", std::to_string(kFaceX), std::to_string(kFaceY)}));
  const std::vector<unsigned long> normal = CursorNow();
  ASSERT_FALSE(normal.empty());
  LineArea line;
  ASSERT_TRUE(ReadLineArea(run_->Window(), &line));
  EXPECT_LT(line.dark, 10) << "a line under the fields before the wait";

  const auto pressed = Clock::now();
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return ReadLineArea(run_->Window(), &line) && line.dark > 60; }, 2500))
      << "no waiting line during the wait";
  const auto shownAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count();
  EXPECT_GE(shownAfter, 300);
  Screenshot shot;
  ASSERT_TRUE(shot.Capture());
  shot.WritePng(ScreenshotFolder() + "/waiting.png");
  EXPECT_NE(CursorNow(), normal) << "the pointer over the window keeps its normal cursor during the wait";

  // The switch answers (the password is wrong): the red line takes the waiting line's
  // place, and the cursor is the normal one again.
  ASSERT_TRUE(WaitUntil([&] { return ReadLineArea(run_->Window(), &line) && line.red > 50; }, 5000));
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count(), 2900);
  EXPECT_LT(line.dark, 10) << "the waiting line stayed after the wait";
  EXPECT_TRUE(WaitUntil([&] { return CursorNow() == normal; }, 1000)) << "the busy cursor stayed";
}

TEST_F(ServiceWaitTest, AReplyWithin300MsShowsNothingOfTheWait) {
  SlowCheckFlags(120);
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, "wrong password"));
  ASSERT_TRUE(run_->Xdo({"mousemove", "--window", "%W", std::to_string(kFaceX), std::to_string(kFaceY)}));
  const std::vector<unsigned long> normal = CursorNow();
  ASSERT_TRUE(run_->Key("Return"));
  // Every frame until the red line: never the waiting line, never the busy cursor.
  LineArea line;
  int frames = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    ASSERT_TRUE(ReadLineArea(run_->Window(), &line));
    ++frames;
    EXPECT_LT(line.dark, 10) << "frame " << frames;
    EXPECT_EQ(CursorNow(), normal) << "frame " << frames;
    if (line.red > 50 || HasFailure()) break;
  }
  EXPECT_GT(line.red, 50) << "no reply within 5 s";
  EXPECT_GT(frames, 3);
}

}  // namespace
