// What the wizard's tests share: a dialog whose service steps are recorded instead of
// run, a world of its own per test (home, data and program folders, layout, tables), and
// the shared virtual X server that FLTK's single display connection talks to.
#pragma once

// GoogleTest before the X11 headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <functional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_window.h"
#include "app/fltk_controls.h"
#include "app/launcher2_dlg.h"
#include "app/launcher_app.h"
#include "app/skin_button.h"
#include "app/transparent_radio.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

class TestDialog : public CLauncher2Dlg {
 public:
  explicit TestDialog(const WizardFlow& flow = WizardFlow()) : CLauncher2Dlg(flow) {}
  TestDialog(const WizardFlow& flow, std::unique_ptr<DialogControls> controls)
      : CLauncher2Dlg(flow, std::move(controls)) {}

  struct Call {
    std::string identifier, mode, password;
  };
  std::vector<Call> calls;
  // What the authentication does after it is recorded (for example: succeed).
  std::function<void(TestDialog&)> onAuthenticate;
  int formStatus = 200;
  int formRequests = 0;

  void Authenticate(const std::string& identifier, const std::string& mode, const std::string& password) override {
    calls.push_back({identifier, mode, password});
    if (onAuthenticate) onAuthenticate(*this);
  }
  int RequestFormAccess(int, int, const std::string&, const std::string&, const std::string&,
                        const std::string&) override {
    ++formRequests;
    return formStatus;
  }
};

// The FLTK widgets under a dialog built by Create, for tests that look at them.
inline Fl_Widget* WidgetOf(const CLauncher2Dlg& d, int id) {
  auto* controls = dynamic_cast<FltkControls*>(d.Controls());
  return controls ? controls->Widget(id) : nullptr;
}
inline SkinButton* ButtonOf(const CLauncher2Dlg& d, int id) { return dynamic_cast<SkinButton*>(WidgetOf(d, id)); }

// The effect of a successful authentication on the dialog, as the real step has it.
inline void SucceedAuthentication(TestDialog& d) {
  d.SetLoginErrors(false, false);
  d.SetupInstallPage();
  d.SetPage(4);
  d.Invalidate();
}

inline void Pump() { Fl::wait(0.02); }

// One test's surroundings: its own folders and layout, the program folder as the
// dialog's; everything released as the run's end does.
class DialogWorld {
 public:
  DialogWorld() {
    SetupLayout(IDR_LOCALISATION, nullptr, true);
    Layout().ProgramFolder = world.ProgramDir();
    Layout().ProgramDir = world.ProgramDir();
    Layout().AppRoot = world.ProgramDir();
  }
  ~DialogWorld() {
    // Whatever a test left on screen goes before the layout it used.
    while (Fl::first_window()) Fl::first_window()->hide();
    TheApp().ExitInstance();
  }
  TempWorld world;
};

// Fixture for every test that builds a dialog: skips without Xvfb.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb = SharedXvfb();
    if (!xvfb) GTEST_SKIP() << "Xvfb is not available";
    fl_open_display();
    env = std::make_unique<DialogWorld>();
  }
  void TearDown() override { env.reset(); }

  // Shows the dialog and waits until it is mapped and painted.
  static bool ShowAndPaint(CLauncher2Dlg& d) {
    d.ShowDialog();
    bool mapped = WaitFor([&] { return Viewable(fl_xid(d.Window())); }, Pump);
    Settle();
    return mapped;
  }
  // Handles every queued event and paints what is damaged, then waits for the server.
  static void Settle() {
    XSync(fl_display, False);
    while (Fl::check() && Fl::ready()) {
    }
    Fl::flush();
    XSync(fl_display, False);
  }
  static bool Viewable(unsigned long xid) {
    XWindowAttributes a;
    return xid && XGetWindowAttributes(fl_display, xid, &a) && a.map_state == IsViewable;
  }
  // The window's top-left corner on the screen, as the X server has it.
  static bool ScreenPosition(unsigned long xid, int* x, int* y) {
    Window child;
    return XTranslateCoordinates(fl_display, xid, DefaultRootWindow(fl_display), 0, 0, x, y, &child);
  }
  // xdotool, with the dialog's events handled while it runs.
  static int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    int r = RunAndPump(argv, Pump);
    Settle();
    return r;
  }

  Xvfb* xvfb = nullptr;
  std::unique_ptr<DialogWorld> env;
};
