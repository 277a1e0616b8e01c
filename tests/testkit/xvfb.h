// A virtual X server of the test's own, optionally with a window manager (openbox), and
// helpers that run X tools (xdotool) and wait on conditions with a deadline.
//
// Xvfb picks a free display number itself (-displayfd) and writes it once it accepts
// connections, so parallel test programs never race for a number and no polling is needed.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb();  // stops the window manager, then the server, and reaps both
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // True when an Xvfb program can be found on PATH.
  static bool Available();
  static bool WindowManagerAvailable();

  // Starts "Xvfb -noreset" with one screen of the given size and sets DISPLAY for this
  // process. False when it did not come up within timeoutMs.
  bool Start(int width = 1280, int height = 800, int timeoutMs = 15000);
  // The density the next Start gives the screen ("-dpi"); 0 leaves Xvfb's own (100).
  void SetDpi(int dpi) { dpi_ = dpi; }
  const std::string& DisplayName() const { return display_; }  // ":N"
  bool Running() const { return pid_ > 0 && !display_.empty(); }

  // Starts openbox and waits until it has taken the display (its check window is set).
  bool StartWindowManager(int timeoutMs = 15000);
  void StopWindowManager();
  bool WindowManagerRunning() const { return wmPid_ > 0; }

 private:
  bool WaitUntilManaging(int timeoutMs);

  int pid_ = 0;
  int wmPid_ = 0;
  int dpi_ = 0;
  std::string display_;
};

// One server for the whole test program: FLTK keeps a single display connection per
// process, so every in-process window test shares it. Null when Xvfb is missing or does
// not start (the caller skips).
Xvfb* SharedXvfb();

// Replaces the X resources of $DISPLAY (the root's RESOURCE_MANAGER, as xrdb writes it),
// e.g. "Xft.dpi:\t192\n". False when the display cannot be opened.
bool SetXResources(const std::string& text);

// Waits until condition() holds, calling pump() between checks (pump should block on
// events for a short while, e.g. Fl::wait(0.02)). True when it held before the deadline.
bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump, int timeoutMs = 10000);

// Runs argv (argv[0] looked up on PATH) with this process's environment, calling pump()
// until it ends, so the program under test keeps handling the events the tool causes.
// Returns the exit code, -1 when it could not run, was killed or outlived timeoutMs.
int RunAndPump(const std::vector<std::string>& argv, const std::function<void()>& pump, int timeoutMs = 15000);

// Gives keysyms (e.g. {"eacute", "Eacute"}, lower case first) a keycode of their own on the
// display, so xdotool finds them in the keymap instead of remapping a key around each
// character, which a client that reads its events later decodes with the wrong map.
bool MapKeysyms(const std::string& displayName, const std::vector<std::pair<std::string, std::string>>& pairs);
