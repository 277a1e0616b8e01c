// The wizard on a slow service: the real launcher under a virtual X server of its own,
// driven by real input, against the stand-in service made slow on purpose. The window
// moves and repaints while a request waits, presses made meanwhile start nothing, Escape
// or Close end a request at once with nothing left behind and no installer started, and
// the progress bar follows the installer download.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/screenshot.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCheckFlags = "swi/SWI-C-CHECKFLAGS.PHP";
// Client points of the wizard's controls and areas.
constexpr int kNextX = 500 + 63, kNextY = 300 + 21;
constexpr int kCloseX = 646 + 10, kCloseY = 10 + 10;
constexpr int kFaceX = 60, kFaceY = 330;  // the left band of the face: no control there
constexpr int kMessageLeft = 175, kMessageTop = 260, kMessageRight = 575, kMessageBottom = 300;
// The progress bar's rectangle on the Install page, and its fill colour.
constexpr int kBarLeft = 175, kBarRight = 575, kBarY = 250;
constexpr unsigned char kFillR = 0x1A, kFillG = 0x8B, kFillB = 0x9C;
// The part of the face compared before and during a wait: logo, texts, fields, inside the shape.
constexpr int kPageLeft = 20, kPageTop = 20, kPageRight = 640, kPageBottom = 290;

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr OpenDisplay() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

bool WindowOrigin(const std::string& windowId, int* x, int* y) {
  DisplayPtr d = OpenDisplay();
  if (!d) return false;
  Window child;
  return XTranslateCoordinates(d.get(), std::stoul(windowId), DefaultRootWindow(d.get()), 0, 0, x, y, &child);
}

// Pixels of a rectangle of the window, read from the screen as the customer sees it.
struct Area {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool Capture(const std::string& windowId, int left, int top, int right, int bottom, Area* area) {
  int ox = 0, oy = 0;
  if (!WindowOrigin(windowId, &ox, &oy)) return false;
  DisplayPtr d = OpenDisplay();
  if (!d) return false;
  XImage* image =
      XGetImage(d.get(), DefaultRootWindow(d.get()), ox + left, oy + top, right - left, bottom - top, AllPlanes, ZPixmap);
  if (!image) return false;
  area->width = right - left;
  area->height = bottom - top;
  area->pixels.clear();
  for (int y = 0; y < area->height; ++y)
    for (int x = 0; x < area->width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      area->pixels.push_back({static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                              static_cast<unsigned char>(p)});
    }
  XDestroyImage(image);
  return true;
}

double SameShare(const Area& a, const Area& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) same += a.pixels[i] == b.pixels[i];
  return static_cast<double>(same) / a.pixels.size();
}

size_t CountPixels(const Area& a, bool (*match)(const Rgb&)) {
  return static_cast<size_t>(std::count_if(a.pixels.begin(), a.pixels.end(), match));
}

bool IsMagenta(const Rgb& p) { return p.r > 240 && p.g < 16 && p.b > 240; }
bool IsRed(const Rgb& p) { return p.r > 180 && p.g < 90 && p.b < 90; }
bool IsFill(const Rgb& p) { return std::abs(p.r - kFillR) < 12 && std::abs(p.g - kFillG) < 12 && std::abs(p.b - kFillB) < 12; }

// A plain magenta window laid over the wizard for a moment, as another program's window
// would be: once it is gone, the wizard has to paint what it covered.
bool CoverAndUncover(const std::string& windowId) {
  int ox = 0, oy = 0;
  if (!WindowOrigin(windowId, &ox, &oy)) return false;
  DisplayPtr d = OpenDisplay();
  if (!d) return false;
  Display* dp = d.get();
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = 0xFF00FF;
  Window cover = XCreateWindow(dp, DefaultRootWindow(dp), ox, oy, 683, 393, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(dp, cover);
  XSync(dp, False);
  XClearWindow(dp, cover);
  XSync(dp, False);
  XDestroyWindow(dp, cover);
  XSync(dp, False);
  return true;
}

std::string ScreenshotFolder() {
  std::string folder = LAUNCHER_BINARY_DIR "/test-screenshots/live";
  fs::create_directories(folder);
  return folder;
}

void SaveScreen(const std::string& name) {
  Screenshot s;
  if (s.Capture()) s.WritePng(ScreenshotFolder() + "/" + name + ".png");
}

class LiveWizardTest : public DemoWizardTest {
 protected:
  void SetUp() override {
    DemoWizardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    debugOutput_ = world_.Root() + "/debug-output.txt";
    // The installer, if it ever ran, would pause long between its messages: what moves the
    // progress bar before then is the download.
    StartLauncher({"PELLANOR_DEMO_PACE_MS=3000", "PELLANOR_DEBUG_OUTPUT=" + debugOutput_});
  }

  void Slow(const std::string& endpoint, int delayMs, int slowMs = 0, int blockBytes = 0) {
    StandinFault f;
    f.endpoint = endpoint;
    f.delayMs = delayMs;
    f.slowMs = slowMs;
    f.blockBytes = blockBytes;
    ASSERT_TRUE(standin_->SetFault(f));
  }

  bool MessageLineShown() const {
    Area a;
    return Capture(run_->Window(), kMessageLeft, kMessageTop, kMessageRight, kMessageBottom, &a) &&
           CountPixels(a, IsRed) > 50;
  }

  // What a run leaves in the user's data folder: the run folders, partial files, settings.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> left;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(world_.DataHome() + "/_plntmp", ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      left.push_back(it->path().string());
    if (fs::exists(world_.DataHome() + "/Pellanor/settings/services.ini")) left.push_back("services.ini");
    return left;
  }

  bool InstallerStarted() const {
    // The launcher logs the installer's command line before it starts it; the installer
    // writes its report into the run folder when it runs.
    if (TempWorld::Exists(debugOutput_) && TempWorld::ReadFile(debugOutput_).find("-bshopid") != std::string::npos)
      return true;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(world_.DataHome(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().filename() == "demo-installer-report.txt") return true;
    return false;
  }

  std::string debugOutput_;
};

TEST_F(LiveWizardTest, DuringASlowCheckFlagsTheWindowMovesAndRepaintsItsPage) {
  Slow(kCheckFlags, 8000);
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, "wrong password"));
  Area before;
  ASSERT_TRUE(Capture(run_->Window(), kPageLeft, kPageTop, kPageRight, kPageBottom, &before));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return standin_->RequestCount("SWI-C-CHECKFLAGS") == 1; }, 10000));

  // Dragged by the face while the switch has not answered.
  int startX = 0, startY = 0;
  ASSERT_TRUE(WindowOrigin(run_->Window(), &startX, &startY));
  ASSERT_TRUE(run_->Xdo({"mousemove", "--window", "%W", std::to_string(kFaceX), std::to_string(kFaceY)}));
  ASSERT_TRUE(run_->Xdo({"mousedown", "1"}));
  ASSERT_TRUE(run_->Xdo({"mousemove_relative", "--sync", "40", "20"}));
  ASSERT_TRUE(run_->Xdo({"mousemove_relative", "--sync", "40", "20"}));
  ASSERT_TRUE(run_->Xdo({"mouseup", "1"}));
  int x = 0, y = 0;
  EXPECT_TRUE(WaitUntil([&] { return WindowOrigin(run_->Window(), &x, &y) && x == startX + 80 && y == startY + 40; },
                        3000))
      << "at " << x << "," << y << " from " << startX << "," << startY;

  // Covered and uncovered: the page comes back, painted by the wizard during the wait.
  ASSERT_TRUE(CoverAndUncover(run_->Window()));
  Area during;
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Capture(run_->Window(), kPageLeft, kPageTop, kPageRight, kPageBottom, &during) &&
               CountPixels(during, IsMagenta) == 0;
      },
      3000));
  SaveScreen("slow-check-flags-moved-and-repainted");
  EXPECT_GT(SameShare(before, during), 0.98);
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 0u) << "the check-flags reply came before the checks were over";

  // The attempt goes on to its end: the wrong password's message line.
  EXPECT_TRUE(WaitUntil([&] { return MessageLineShown(); }, 15000));
  EXPECT_EQ(standin_->RequestCount("SWI-C-CHECKFLAGS"), 1u);
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 1u);
}

TEST_F(LiveWizardTest, EntersAndClicksOnNextDuringTheWaitStartNothingThenOrLater) {
  Slow(kCheckFlags, 3000);
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, "wrong password"));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return standin_->RequestCount("SWI-C-CHECKFLAGS") == 1; }, 10000));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(run_->Click(kNextX, kNextY));
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 0u) << "the presses came too late to fall inside the wait";
  ASSERT_TRUE(WaitUntil([&] { return MessageLineShown(); }, 15000));
  // Nothing replays the presses afterwards either.
  EXPECT_FALSE(WaitUntil(
      [&] { return standin_->RequestCount("SWI-C-CHECKFLAGS") > 1 || standin_->RequestCount("DRM-C-REQLOGIN") > 1; },
      1500));
  EXPECT_EQ(standin_->RequestCount("SWI-C-REQIDENTITY"), 1u);
  EXPECT_EQ(standin_->RequestCount("SWI-C-CHECKFLAGS"), 1u);
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 1u);
  EXPECT_TRUE(run_->Running());
}

TEST_F(LiveWizardTest, EscapeDuringAStalledCheckFlagsEndsTheWizardWithinASecond) {
  Slow(kCheckFlags, 30000);
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, kDemoPassword));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return standin_->RequestCount("SWI-C-CHECKFLAGS") == 1; }, 10000));
  ASSERT_TRUE(run_->Key("Escape"));
  const Clock::time_point pressed = Clock::now();
  EXPECT_EQ(run_->WaitForExit(1000), 0) << "still running "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - pressed).count()
                                        << " ms after Escape";
  EXPECT_EQ(LeftBehind(), std::vector<std::string>());
  // Nothing more was asked of the service: no other switch host, no login.
  EXPECT_EQ(standin_->RequestCount("SWI-C-CHECKFLAGS"), 1u);
  EXPECT_EQ(standin_->RequestCount("DRM-C-REQLOGIN"), 0u);
  EXPECT_FALSE(InstallerStarted());
}

TEST_F(LiveWizardTest, ClosingDuringASlowDownloadStopsItAndNeverStartsTheInstaller) {
  struct Case {
    const char* how;
    bool closeButton;
  } cases[] = {{"the close button", true}, {"Escape", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (!run_) {
      run_ = std::make_unique<LauncherRun>(world_, world_.ProgramDir());
      ASSERT_TRUE(run_->Start({"PELLANOR_DEMO_PACE_MS=3000", "PELLANOR_DEBUG_OUTPUT=" + debugOutput_}))
          << run_->Error();
    }
    ASSERT_TRUE(standin_->ClearRequests());
    Slow("file", 0, 400);  // some 8 s for the whole installer
    ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, kDemoPassword));
    ASSERT_TRUE(run_->Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return standin_->RequestCount("UPD-C-REQFILE") == 1; }, 20000));
    // Some of it has arrived: the bar shows it.
    Area bar;
    ASSERT_TRUE(WaitUntil(
        [&] { return Capture(run_->Window(), kBarLeft, kBarY, kBarRight, kBarY + 1, &bar) && CountPixels(bar, IsFill) > 0; },
        10000));
    if (c.closeButton) {
      ASSERT_TRUE(run_->Click(kCloseX, kCloseY));
    } else {
      ASSERT_TRUE(run_->Key("Escape"));
    }
    EXPECT_EQ(run_->WaitForExit(2000), 0);
    EXPECT_FALSE(InstallerStarted());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{"services.ini"});  // the handed-over account stays
    EXPECT_EQ(standin_->RequestCount("UPD-C-REQFILE"), 1u);
    run_.reset();
    fs::remove(world_.DataHome() + "/Pellanor/settings/services.ini");
  }
}

TEST_F(LiveWizardTest, TheProgressBarFollowsTheInstallerDownload) {
  Slow("file", 0, 150, 65536);  // ten blocks
  ASSERT_NO_FATAL_FAILURE(FillLogin(*run_, kDemoLogin, kDemoPassword));
  ASSERT_TRUE(run_->Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return standin_->RequestCount("UPD-C-REQFILE") == 1; }, 20000));
  std::set<size_t> widths;
  bool saved = false;
  WaitUntil(
      [&] {
        Area bar;
        if (!Capture(run_->Window(), kBarLeft, kBarY, kBarRight, kBarY + 1, &bar)) return false;
        size_t width = CountPixels(bar, IsFill);
        // Only what the download showed: the installer, once it runs, moves the bar itself.
        if (InstallerStarted()) return true;
        if (width > 0 && width < static_cast<size_t>(kBarRight - kBarLeft)) widths.insert(width);
        if (widths.size() == 2 && !saved) {
          SaveScreen("download-progress");
          saved = true;
        }
        return false;
      },
      20000);
  EXPECT_GE(widths.size(), 3u);
  EXPECT_TRUE(WaitUntil([&] { return InstallerStarted(); }, 20000)) << "the download did not complete";
}

}  // namespace
