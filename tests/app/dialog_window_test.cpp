// The wizard as a real window: shape, place, taskbar entry, drag, what the login page
// shows, typing into it, hover pictures, the closing and minimising buttons, what guards a
// running installation, the keyboard's Tab order and the buttons' click on release.
#include "testkit/dialog_harness.h"

#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <X11/Xatom.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "app/dialog_fonts.h"
#include "platform/resource.h"
#include "platform/window_manager.h"
#include "platform/window_shape.h"
#include "platform/sealed_program.h"
#include "testkit/launcher_run.h"
#include "testkit/screenshot.h"


namespace {

int Distance(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

Rgb Pixel(const SkinImage& image, int x, int y) {
  const unsigned char* p = &image.Pixels()[(static_cast<size_t>(y) * image.Width() + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}
int Alpha(const SkinImage& image, int x, int y) {
  return image.Pixels()[(static_cast<size_t>(y) * image.Width() + x) * 4 + 3];
}

int CountPixels(const Screenshot& shot, int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(shot.At(x, y))) ++n;
  return n;
}

bool Dark(const Rgb& p) { return p.r < 90 && p.g < 90 && p.b < 90; }
bool Red(const Rgb& p) { return p.r > 170 && p.g < 90 && p.b < 90; }

// The outside of the window read straight from bitmap 132: pure magenta pixels.
std::vector<bool> InsideMask(int* width, int* height) {
  ResourceBytes bmp = FindResource("BITMAP", IDB_SHAPE);
  std::vector<bool> mask;
  if (!bmp || bmp.size < 54 || bmp.data[0] != 'B') return mask;
  auto le32 = [&](size_t at) {
    return static_cast<int>(bmp.data[at] | bmp.data[at + 1] << 8 | bmp.data[at + 2] << 16 | bmp.data[at + 3] << 24);
  };
  int offset = le32(10), w = le32(18), h = le32(22);
  int stride = (w * 3 + 3) & ~3;
  mask.assign(static_cast<size_t>(w) * h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = bmp.data + offset + static_cast<size_t>(h - 1 - y) * stride + x * 3;
      mask[static_cast<size_t>(y) * w + x] = !(p[0] == 255 && p[1] == 0 && p[2] == 255);
    }
  *width = w;
  *height = h;
  return mask;
}

bool ListedAsClient(unsigned long xid) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(fl_display, DefaultRootWindow(fl_display), XInternAtom(fl_display, "_NET_CLIENT_LIST", False),
                         0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data) {
    const Window* list = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count; ++i)
      if (list[i] == xid) found = true;
  }
  if (data) XFree(data);
  return found;
}

// Someone (the window manager moving the window) holds the pointer.
bool PointerGrabbed(Display* d) {
  int r = XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (r == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  return r == AlreadyGrabbed;
}

class DialogWindowTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not available";
    xvfb->StopWindowManager();
  }
  void TearDown() override {
    if (xvfb) xvfb->StopWindowManager();
    DialogTest::TearDown();
  }
  // The dialog's window origin on the screen.
  void Origin(TestDialog& d) { ASSERT_TRUE(ScreenPosition(fl_xid(d.Window()), &wx, &wy)); }
  int Click(int x, int y) {
    int r = Xdotool({"mousemove", "--sync", std::to_string(wx + x), std::to_string(wy + y)});
    return r ? r : Xdotool({"click", "1"});
  }
  int MoveTo(int x, int y) { return Xdotool({"mousemove", "--sync", std::to_string(wx + x), std::to_string(wy + y)}); }
  Screenshot Shot() {
    Settle();
    Screenshot s;
    EXPECT_TRUE(s.Capture(xvfb->DisplayName().c_str()));
    return s;
  }
  // A screen pixel given in the window's coordinates.
  Rgb At(const Screenshot& s, int x, int y) { return s.At(wx + x, wy + y); }

  int wx = 0, wy = 0;
};

TEST_F(DialogWindowTest, ShapeCoversExactlyTheNonMagentaPixels) {
  int w = 0, h = 0;
  std::vector<bool> inside = InsideMask(&w, &h);
  ASSERT_FALSE(inside.empty());
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  EXPECT_EQ(w, d.Window()->w());
  EXPECT_EQ(h, d.Window()->h());
  std::vector<ShapeRect> rects = ReadWindowShape(fl_display, fl_xid(d.Window()));
  ASSERT_FALSE(rects.empty());
  std::vector<bool> shaped(inside.size(), false);
  for (const ShapeRect& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) shaped[static_cast<size_t>(y) * w + x] = true;
  int outside = 0;
  for (bool b : inside) outside += !b;
  EXPECT_GT(outside, 0);  // a rounded outline leaves the corners out
  EXPECT_TRUE(shaped == inside);
}

TEST_F(DialogWindowTest, CentredOnTheScreen) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  int sw = DisplayWidth(fl_display, DefaultScreen(fl_display));
  int sh = DisplayHeight(fl_display, DefaultScreen(fl_display));
  EXPECT_EQ(sw / 2 - 683 / 2, wx);
  EXPECT_EQ(sh / 2 - 393 / 2, wy);
}

TEST_F(DialogWindowTest, HasATaskbarEntryUnderAWindowManager) {
  if (!Xvfb::WindowManagerAvailable()) GTEST_SKIP() << "openbox is not available";
  ASSERT_TRUE(xvfb->StartWindowManager());
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  unsigned long xid = fl_xid(d.Window());
  ASSERT_TRUE(WaitFor([&] { return ListedAsClient(xid); }, Pump));
  // The window manager settles the state of a window it has just taken in its own time.
  EXPECT_TRUE(WaitFor([&] { return !HasSkipTaskbarState(fl_display, xid); }, Pump));
}

TEST_F(DialogWindowTest, DragsByTheFace) {
  struct Case {
    const char* name;
    bool windowManager;
  } cases[] = {{"without a window manager", false}, {"with a window manager", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.windowManager) {
      if (!Xvfb::WindowManagerAvailable()) continue;
      ASSERT_TRUE(xvfb->StartWindowManager());
    }
    TestDialog d;
    ASSERT_TRUE(ShowAndPaint(d));
    unsigned long xid = fl_xid(d.Window());
    if (c.windowManager) {
      ASSERT_TRUE(WaitFor([&] { return ListedAsClient(xid); }, Pump));
    }
    Settle();
    Origin(d);
    int startX = wx, startY = wy;
    // The left band of the face: no control there.
    ASSERT_EQ(0, MoveTo(60, 330));
    ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
    ASSERT_EQ(0, Xdotool({"mousemove_relative", "--sync", "40", "20"}));
    if (c.windowManager) {
      // Either the window manager takes the pointer for the move, or it lets the request
      // go and the window follows the held button itself: either way it moves.
      Display* other = XOpenDisplay(xvfb->DisplayName().c_str());
      ASSERT_NE(nullptr, other);
      WaitFor([&] { return PointerGrabbed(other); }, Pump, 500);
      XCloseDisplay(other);
    }
    ASSERT_EQ(0, Xdotool({"mousemove_relative", "--sync", "40", "20"}));
    ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
    int x = 0, y = 0;
    EXPECT_TRUE(WaitFor([&] { return ScreenPosition(xid, &x, &y) && x == startX + 80 && y == startY + 40; }, Pump))
        << "at " << x << "," << y << " from " << startX << "," << startY;
    xvfb->StopWindowManager();
  }
}

TEST_F(DialogWindowTest, LoginPageShowsFaceLogoTextsFieldsAndNext) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  Screenshot s = Shot();
  auto face = LoadSkinImage("IDR_BACKGR1");
  auto logo = LoadSkinImage("IDR_LOGO");
  auto next = LoadSkinImage("BNEXT_ON");
  ASSERT_TRUE(face && logo && next);

  // The face, in the band left of the content.
  const std::pair<int, int> facePoints[] = {{60, 330}, {100, 150}, {400, 365}};
  for (auto [x, y] : facePoints) EXPECT_LE(Distance(Pixel(*face, x, y), At(s, x, y)), 6) << x << "," << y;
  // The logo at (20, 20): its opaque pixels as they are.
  int checked = 0;
  for (int y = 0; y < logo->Height() && checked < 20; y += 3)
    for (int x = 0; x < logo->Width() && checked < 20; x += 5)
      if (Alpha(*logo, x, y) == 255) {
        EXPECT_LE(Distance(Pixel(*logo, x, y), At(s, 20 + x, 20 + y)), 6) << "logo " << x << "," << y;
        ++checked;
      }
  EXPECT_GT(checked, 5);
  // Title and body text drawn in their rectangles.
  EXPECT_GT(CountPixels(s, wx + 175, wy + 80, wx + 575, wy + 100, Dark), 30);
  EXPECT_GT(CountPixels(s, wx + 175, wy + 130, wx + 600, wy + 150, Dark), 30);
  // The labels, black.
  EXPECT_GT(CountPixels(s, wx + 175, wy + 190, wx + 232, wy + 210, Dark), 10);
  EXPECT_GT(CountPixels(s, wx + 175, wy + 220, wx + 232, wy + 240, Dark), 10);
  // The login field keeps x = 235; the password field starts 15 pixels after its label.
  EXPECT_EQ(CRect(235, 190, 600, 210), d.ItemRect(IDC_EDIT_LOGIN));
  CRect password = d.ItemRect(IDC_EDIT_PASSWORD);
  fl_font(FontFace(d.BodyFont()), FontSize(d.BodyFont()));
  int label = static_cast<int>(fl_width(Tr("IDS_EDITTEXTPASSWORD")) + 0.5);
  EXPECT_EQ(175 + label + 15, password.left);
  EXPECT_EQ(CRect(password.left, 220, 600, 240), password);
  // One-pixel black frames just outside the fields, white inside.
  for (const CRect& r : {d.ItemRect(IDC_EDIT_LOGIN), password}) {
    EXPECT_TRUE(Dark(At(s, r.left - 1, r.top + 10)));
    EXPECT_TRUE(Dark(At(s, r.right, r.top + 10)));
    EXPECT_TRUE(Dark(At(s, r.left + 50, r.top - 1)));
    EXPECT_TRUE(Dark(At(s, r.left + 50, r.bottom)));
    EXPECT_EQ((Rgb{255, 255, 255}), At(s, r.left + 100, r.top + 10));
  }
  // The Next button's picture at (500, 300).
  EXPECT_EQ(CRect(500, 300, 500 + next->Width(), 300 + next->Height()), d.ItemRect(IDC_BTN_NEXT));
  checked = 0;
  for (int y = 4; y < next->Height() - 4; y += 6)
    for (int x = 4; x < next->Width() - 4; x += 9)
      if (Alpha(*next, x, y) == 255) {
        EXPECT_LE(Distance(Pixel(*next, x, y), At(s, 500 + x, 300 + y)), 6) << "next " << x << "," << y;
        ++checked;
      }
  EXPECT_GT(checked, 10);
  // No Previous button on the first page: the face shows there.
  EXPECT_LE(Distance(Pixel(*face, 200, 320), At(s, 200, 320)), 6);
}

TEST_F(DialogWindowTest, TypedAccentsReachValidationAsWindows1252) {
  ASSERT_TRUE(MapKeysyms(xvfb->DisplayName(), {{"eacute", "Eacute"}, {"egrave", "Egrave"}}));
  setenv("LC_ALL", "C.UTF-8", 1);  // xdotool reads its text argument in the locale's encoding
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  ASSERT_EQ(0, Click(300, 200));
  ASSERT_EQ(0, Xdotool({"type", "--delay", "15", "jos\xC3\xA9@exemple.fr"}));
  ASSERT_EQ(0, Click(450, 230));
  ASSERT_EQ(0, Xdotool({"key", "Eacute"}));
  ASSERT_EQ(0, Xdotool({"type", "--delay", "15", "tag\xC3\xA8re 9"}));
  ASSERT_EQ(0, Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return !d.calls.empty(); }, Pump));
  EXPECT_EQ("jos\xE9@exemple.fr", d.calls[0].identifier);
  EXPECT_EQ("\xC9tag\xE8re 9", d.calls[0].password);
  EXPECT_EQ("pln", d.calls[0].mode);
  EXPECT_EQ(2, d.Page());
}

TEST_F(DialogWindowTest, EmptyPasswordTurnsTheLabelsRed) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  Screenshot before = Shot();
  EXPECT_EQ(0, CountPixels(before, wx + 175, wy + 190, wx + 232, wy + 240, Red));
  ASSERT_EQ(0, Click(300, 200));
  ASSERT_EQ(0, Xdotool({"type", "--delay", "15", "a@b.fr"}));
  ASSERT_EQ(0, Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return d.FieldError(); }, Pump));
  EXPECT_TRUE(d.calls.empty());
  EXPECT_EQ(2, d.Page());
  Screenshot after = Shot();
  EXPECT_GT(CountPixels(after, wx + 175, wy + 190, wx + 232, wy + 210, Red), 10);
  EXPECT_GT(CountPixels(after, wx + 175, wy + 220, wx + 232, wy + 240, Red), 10);
  EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
}

TEST_F(DialogWindowTest, HoverSwitchesThePictureAndLeavingRestoresIt) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  SkinButton* next = ButtonOf(d, IDC_BTN_NEXT);
  ASSERT_NE(nullptr, next);
  ASSERT_TRUE(next->hoverImage);
  // A pixel where the two pictures differ.
  int px = -1, py = -1;
  for (int y = 0; y < next->h() && px < 0; ++y)
    for (int x = 0; x < next->w() && px < 0; ++x)
      if (Alpha(*next->hoverImage, x, y) == 255 && Alpha(*next->normalImage, x, y) == 255 &&
          Distance(Pixel(*next->hoverImage, x, y), Pixel(*next->normalImage, x, y)) > 30)
        px = x, py = y;
  ASSERT_GE(px, 0);

  ASSERT_EQ(0, MoveTo(500 + 60, 300 + 20));
  ASSERT_TRUE(WaitFor([&] { return next->Hover(); }, Pump));
  EXPECT_EQ(next->hoverImage.get(), next->ChosenImage());
  EXPECT_LE(Distance(Pixel(*next->hoverImage, px, py), At(Shot(), 500 + px, 300 + py)), 6);

  ASSERT_EQ(0, MoveTo(300, 360));
  ASSERT_TRUE(WaitFor([&] { return !next->Hover(); }, Pump));
  EXPECT_EQ(next->normalImage.get(), next->ChosenImage());
  EXPECT_LE(Distance(Pixel(*next->normalImage, px, py), At(Shot(), 500 + px, 300 + py)), 6);

  // Straight from one button to its neighbour: the first lets go, the second takes over.
  ASSERT_NE(nullptr, ButtonOf(d, IDC_BTN_CLOSE));
  ASSERT_NE(nullptr, ButtonOf(d, IDC_BTN_MINIMIZE));
  ASSERT_EQ(0, MoveTo(656, 20));
  ASSERT_TRUE(WaitFor([&] { return ButtonOf(d, IDC_BTN_CLOSE)->Hover(); }, Pump));
  ASSERT_EQ(0, MoveTo(636, 20));
  EXPECT_TRUE(WaitFor([&] { return ButtonOf(d, IDC_BTN_MINIMIZE)->Hover() && !ButtonOf(d, IDC_BTN_CLOSE)->Hover(); }, Pump));
}

TEST_F(DialogWindowTest, CloseEndsTheDialogAndMinimiseIconifies) {
  {
    TestDialog d;
    ASSERT_TRUE(ShowAndPaint(d));
    Origin(d);
    ASSERT_EQ(0, Click(656, 20));
    EXPECT_TRUE(WaitFor([&] { return d.Ended(); }, Pump));
    EXPECT_EQ(IDCANCEL, d.Result());
    EXPECT_FALSE(d.Window()->shown());
  }
  // Iconified windows are the window manager's business: without one the window stays.
  const bool withWm = Xvfb::WindowManagerAvailable() && xvfb->StartWindowManager();
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  unsigned long xid = fl_xid(d.Window());
  if (withWm) {
    ASSERT_TRUE(WaitFor([&] { return ListedAsClient(xid); }, Pump));
  }
  Settle();
  Origin(d);
  ASSERT_EQ(0, Click(636, 20));
  if (withWm) {
    EXPECT_TRUE(WaitFor([&] { return !Viewable(xid); }, Pump)) << "the window was not iconified";
  } else {
    Settle();
  }
  EXPECT_FALSE(d.Ended());
  EXPECT_TRUE(d.Window()->shown());
}

// A long-running stand-in for the installer, started as the wizard starts its installer.
bool StartSleeper(ChildProcess& process, const std::string& folder) {
  int source = open("/bin/sleep", O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  SealedProgram program;
  std::string error;
  bool ok = program.CopyFrom(source, 64 << 20, &error) && program.Seal(&error);
  close(source);
  return ok && process.Start(program, {"sleep", "60"}, folder, &error);
}

// Answers the quit question from outside the process, as the customer would, while the
// wizard waits for the answer inside its own event handling.
class QuestionAnswerer {
 public:
  enum Answer { Yes, No, EscapeKey };
  QuestionAnswerer(unsigned long dialogXid, Answer answer)
      : thread_([this, dialogXid, answer] { Run(dialogXid, answer); }) {}
  ~QuestionAnswerer() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_; }
  bool Seen() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Run(unsigned long dialogXid, Answer answer) {
    Respond(dialogXid, answer);
    done_ = true;
  }
  void Respond(unsigned long dialogXid, Answer answer) {
    std::string box;
    WaitUntil(
        [&] {
          std::istringstream ids(RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Installeur Pellanor$"}));
          for (std::string id; ids >> id;)
            if (std::stoul(id) != dialogXid) box = id;
          return !box.empty();
        },
        10000);
    if (box.empty()) return;
    seen_ = true;
    // The two buttons, 90 wide and 15 apart, centred on the box's last row.
    std::istringstream geometry(RunCapture({"xdotool", "getwindowgeometry", "--shell", box}));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    int yesX = (width - 195) / 2 + 45, noX = yesX + 105, y = height - 15 - 12;
    if (answer == EscapeKey) {
      RunCapture({"xdotool", "mousemove", "--window", box, "--sync", std::to_string(noX), std::to_string(y - 40)});
      RunCapture({"xdotool", "key", "Escape"});
    } else {
      RunCapture({"xdotool", "mousemove", "--window", box, "--sync", std::to_string(answer == Yes ? yesX : noX),
                  std::to_string(y), "click", "1"});
    }
  }
  std::atomic<bool> seen_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The window manager's close request, as a window manager sends it.
void SendDeleteWindow(unsigned long xid) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, xid, False, NoEventMask, &e);
  XFlush(fl_display);
}

TEST_F(DialogWindowTest, ARunningInstallationEndsOnlyWhenTheCustomerConfirms) {
  enum Action { EscapeKey, CloseButton, CloseRequest, EnterKey, MinimiseButton };
  struct Case {
    const char* name;
    Action action;
    bool asked;
    QuestionAnswerer::Answer answer;
    bool ends;
  } cases[] = {
      {"Escape, answered no", EscapeKey, true, QuestionAnswerer::No, false},
      {"Escape, question dismissed with Escape", EscapeKey, true, QuestionAnswerer::EscapeKey, false},
      {"Close button, answered no", CloseButton, true, QuestionAnswerer::No, false},
      {"close request, answered no", CloseRequest, true, QuestionAnswerer::No, false},
      {"Enter before End is enabled", EnterKey, false, QuestionAnswerer::No, false},
      {"Minimise button", MinimiseButton, false, QuestionAnswerer::No, false},
      {"Escape, answered yes", EscapeKey, true, QuestionAnswerer::Yes, true},
      {"Close button, answered yes", CloseButton, true, QuestionAnswerer::Yes, true},
      {"close request, answered yes", CloseRequest, true, QuestionAnswerer::Yes, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pid = 0;
    row += 5;  // a point of its own each time: a move that goes nowhere never syncs
    {
      TestDialog d;
      d.onAuthenticate = SucceedAuthentication;
      ASSERT_TRUE(ShowAndPaint(d));
      Origin(d);
      d.SetItemText(IDC_EDIT_LOGIN, "a@b.fr");
      d.SetItemText(IDC_EDIT_PASSWORD, "pw");
      d.OnOK();
      ASSERT_EQ(4, d.Page());
      ASSERT_TRUE(StartSleeper(d.Installer().Process(), d.TempFolder()));
      pid = d.Installer().Process().Pid();
      Settle();
      ASSERT_EQ(0, MoveTo(100, 150 + row));  // the keyboard goes to the window under the pointer
      unsigned long xid = fl_xid(d.Window());
      std::unique_ptr<QuestionAnswerer> answerer;
      if (c.asked) answerer = std::make_unique<QuestionAnswerer>(xid, c.answer);
      switch (c.action) {
        case EscapeKey: ASSERT_EQ(0, Xdotool({"key", "Escape"})); break;
        case EnterKey: ASSERT_EQ(0, Xdotool({"key", "Return"})); break;
        case CloseButton: ASSERT_EQ(0, Click(656, 20)); break;
        case MinimiseButton: ASSERT_EQ(0, Click(636, 20)); break;
        case CloseRequest:
          SendDeleteWindow(xid);
          WaitFor([&] { return answerer->Done(); }, Pump);
          break;
      }
      if (answerer) {
        EXPECT_TRUE(WaitFor([&] { return answerer->Seen(); }, Pump)) << "no question was asked";
      }
      if (c.ends) {
        EXPECT_TRUE(WaitFor([&] { return d.Ended(); }, Pump));
      } else {
        Settle();
        EXPECT_FALSE(d.Ended());
        EXPECT_TRUE(d.Installer().Process().IsRunning());
        EXPECT_EQ(0, kill(pid, 0));
      }
      // Nothing but the wizard's own window is left on the screen.
      std::string windows = RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Installeur Pellanor$"});
      EXPECT_EQ(c.ends ? "" : std::to_string(xid), windows);
    }
    EXPECT_NE(0, kill(pid, 0));  // the dialog's end ends what still runs
  }
}

TEST_F(DialogWindowTest, AButtonReleasedOutsideItselfClicksNothing) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  d.SetItemText(IDC_EDIT_LOGIN, "a@b.fr");
  d.SetItemText(IDC_EDIT_PASSWORD, "pw");
  // Pressed on Suivant, let go beside it: no validation.
  ASSERT_EQ(0, MoveTo(560, 320));
  ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
  ASSERT_EQ(0, MoveTo(420, 320));
  ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
  Settle();
  EXPECT_TRUE(d.calls.empty());
  EXPECT_FALSE(d.FieldError());
  // Moving back over it before letting go: a click.
  ASSERT_EQ(0, MoveTo(560, 320));
  ASSERT_EQ(0, Xdotool({"mousedown", "1"}));
  ASSERT_EQ(0, MoveTo(420, 320));
  ASSERT_EQ(0, MoveTo(560, 322));
  ASSERT_EQ(0, Xdotool({"mouseup", "1"}));
  EXPECT_TRUE(WaitFor([&] { return d.calls.size() == 1; }, Pump));
}

TEST_F(DialogWindowTest, TabReachesFieldsAndEnabledPageButtonsInReadingOrder) {
  TestDialog d;
  d.onAuthenticate = [](TestDialog& t) {
    SucceedAuthentication(t);
    t.ShowInstallFailure("IDS_ERROR_DOWNLOAD");
  };
  ASSERT_TRUE(ShowAndPaint(d));
  Origin(d);
  ASSERT_EQ(0, Click(300, 200));  // into the login field
  ASSERT_EQ(Fl::focus(), WidgetOf(d, IDC_EDIT_LOGIN));
  ASSERT_EQ(0, Xdotool({"type", "a@b.fr"}));
  struct Step {
    const char* key;
    int focused;
  };
  const Step loginPage[] = {{"Tab", IDC_EDIT_PASSWORD}, {"Tab", IDC_BTN_NEXT}, {"Tab", IDC_EDIT_LOGIN},
                            {"shift+Tab", IDC_BTN_NEXT}, {"shift+Tab", IDC_EDIT_PASSWORD}};
  for (const Step& s : loginPage) {
    ASSERT_EQ(0, Xdotool({"key", s.key}));
    EXPECT_EQ(Fl::focus(), WidgetOf(d, s.focused)) << s.key << " should reach " << s.focused;
  }
  // The focused button shows a mark: its picture is no longer the plain one.
  ASSERT_EQ(0, Xdotool({"key", "Tab"}));
  ASSERT_EQ(Fl::focus(), ButtonOf(d, IDC_BTN_NEXT));
  EXPECT_TRUE(ButtonOf(d, IDC_BTN_NEXT)->HasFocusMark());
  Screenshot marked = Shot();
  if (const char* shots = getenv("PELLANOR_TEST_SHOTS")) marked.WritePng(std::string(shots) + "/focus-mark.png");
  ASSERT_EQ(0, Xdotool({"key", "shift+Tab"}));
  Screenshot plain = Shot();
  int changed = 0;
  for (int y = 300; y < 342; ++y)
    for (int x = 500; x < 626; ++x) changed += Distance(At(marked, x, y), At(plain, x, y)) > 60;
  EXPECT_GT(changed, 100) << "no visible focus mark";
  // Space on the focused Next button presses it; the fields were typed into.
  ASSERT_EQ(0, Xdotool({"type", "pw"}));
  ASSERT_EQ(0, Xdotool({"key", "Tab"}));
  ASSERT_EQ(0, Xdotool({"key", "space"}));
  ASSERT_TRUE(WaitFor([&] { return d.calls.size() == 1; }, Pump));
  // The failure page: only Previous is there to reach, and Enter on it goes back.
  ASSERT_EQ(3, d.Page());
  ASSERT_EQ(0, Xdotool({"key", "Tab"}));
  EXPECT_EQ(Fl::focus(), ButtonOf(d, IDC_BTN_PREV));
  ASSERT_EQ(0, Xdotool({"key", "Tab"}));
  EXPECT_EQ(Fl::focus(), ButtonOf(d, IDC_BTN_PREV));
  ASSERT_EQ(0, Xdotool({"key", "Return"}));
  EXPECT_EQ(2, d.Page());
  EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
  // The page that hid the focused button gives the keyboard to its first field.
  EXPECT_EQ(Fl::focus(), WidgetOf(d, IDC_EDIT_LOGIN));
}

}  // namespace
