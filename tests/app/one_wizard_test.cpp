// One wizard per customer session: the real launcher started twice on one display. The
// second start brings the first wizard to the front (mapped again when it was iconified,
// on top, with the focus) and ends with 0; no second window ever opens.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/xvfb.h"

namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// The child of the root window that holds w (its window manager's frame, or w itself).
Window TopLevelOf(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// True when a's top-level window is stacked above b's.
bool StackedAbove(Display* d, Window a, Window b) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  std::vector<Window> order(children, children + count);
  if (children) XFree(children);
  auto ia = std::find(order.begin(), order.end(), TopLevelOf(d, a));
  auto ib = std::find(order.begin(), order.end(), TopLevelOf(d, b));
  return ia != order.end() && ib != order.end() && ia > ib;
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

bool Focused(Display* d, Window w) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus > 1 && TopLevelOf(d, focus) == TopLevelOf(d, w);
}

int LauncherWindows() {
  std::istringstream lines(RunCapture({"xdotool", "search", "--onlyvisible", "--class", "pellanor-launcher"}));
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += !line.empty();
  return n;
}

class OneWizardTest : public DemoWizardTest {};

TEST_F(OneWizardTest, ASecondStartBringsTheRunningWizardToTheFrontAndEnds) {
  struct Case {
    const char* name;
    bool windowManager;
    bool iconify;  // the wizard is iconified, else covered by another window with the focus
  } cases[] = {{"covered, no window manager", false, false},
               {"covered, under a window manager", true, false},
               {"iconified, under a window manager", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.windowManager && !xvfb_.WindowManagerRunning()) {
      if (!Xvfb::WindowManagerAvailable()) GTEST_SKIP() << "openbox is not installed";
      ASSERT_TRUE(xvfb_.StartWindowManager());
    }
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    DisplayPtr d(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(d);
    Display* dp = d.get();
    const Window wizard = std::stoul(run_->Window());
    Window cover = 0;
    if (c.iconify) {
      ASSERT_TRUE(run_->Xdo({"windowminimize", "--sync", "%W"}));
      ASSERT_TRUE(WaitUntil([&] { return !Viewable(dp, wizard); }, 10000));
    } else {
      cover = XCreateSimpleWindow(dp, DefaultRootWindow(dp), 0, 0, 1280, 800, 0, 0, 0xFF00FF);
      XMapRaised(dp, cover);
      XSync(dp, False);
      ASSERT_TRUE(WaitUntil([&] { return Viewable(dp, cover); }, 10000));
      ASSERT_TRUE(WaitUntil(
          [&] {
            XRaiseWindow(dp, TopLevelOf(dp, cover));
            XSetInputFocus(dp, cover, RevertToParent, CurrentTime);
            XSync(dp, False);
            return StackedAbove(dp, cover, wizard) && Focused(dp, cover);
          },
          10000));
    }

    int rc = -1;
    RunCapture({world_.ProgramDir() + "pellanor-launcher"}, &rc, 10000);
    EXPECT_EQ(0, rc) << "the second start did not end by itself with 0";
    EXPECT_TRUE(run_->Running());
    EXPECT_TRUE(WaitUntil([&] { return Viewable(dp, wizard); }, 10000)) << "not mapped again";
    if (cover) {
      EXPECT_TRUE(WaitUntil([&] { return StackedAbove(dp, wizard, cover); }, 10000)) << "not raised";
    }
    EXPECT_TRUE(WaitUntil([&] { return Focused(dp, wizard); }, 10000)) << "no focus";
    EXPECT_EQ(1, LauncherWindows());

    if (cover) XDestroyWindow(dp, cover);
    XSync(dp, False);
    run_.reset();  // the first wizard goes; the next case starts afresh
  }
}

}  // namespace
