// The whole product for an end-to-end test: a program folder with a copy of
// pellanor-launcher and the stand-in's demo settings, the user's settings and logs folders,
// the launcher started as a child on the test's display, and xdotool to drive its window.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/standin_process.h"
#include "testkit/temp_world.h"

// The built programs and demo files of this build.
std::string LauncherProgramPath();
// The accessibility module the launcher loads from its own folder.
std::string AccessibilityModulePath();
std::string NotifyProgramPath();
std::string DemoFilesFolder();    // holds the signed _launcher_PellanorAutoInstall.exe
std::string DemoCaCertificate();  // the throw-away CA that signed it

// Stand-in arguments that serve filesFolder and write the settings of programDir, trust
// anchors and publisher included.
std::vector<std::string> DemoStandinArgs(const std::string& programDir, const std::string& filesFolder);

class LauncherRun {
 public:
  // Copies the launcher into programDir (which already holds the settings the stand-in
  // wrote) and creates the user's settings and logs folders under the world's data home.
  LauncherRun(const TempWorld& world, const std::string& programDir);
  // An installed launcher, run where it is (its program folder already holds the settings).
  struct Installed {
    std::string program;
  };
  LauncherRun(const TempWorld& world, const Installed& installed);
  ~LauncherRun();  // kills a launcher still running
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  // Starts the launcher with extra environment entries ("NAME=value") and waits for its
  // mapped window; false (with Error()) when it did not appear in time.
  bool Start(const std::vector<std::string>& extraEnv = {}, int timeoutMs = 20000);
  // Runs the launcher and its xdotool commands on another display than $DISPLAY (":N"):
  // another customer session of the same user.
  void UseDisplay(const std::string& display) { display_ = display; }
  const std::string& Window() const { return window_; }  // xdotool window id
  pid_t Pid() const { return pid_; }
  const std::string& Error() const { return error_; }

  // xdotool with the window's id appended where "%W" stands; true when it exited 0.
  bool Xdo(const std::vector<std::string>& args) const;
  // Left click at a point of the window's client area.
  bool Click(int x, int y) const;
  bool Type(const std::string& utf8Text) const;
  bool Key(const std::string& keysym) const;

  // Waits for the launcher to end; its exit code, or -1 on time-out.
  int WaitForExit(int timeoutMs);
  bool Running();

 private:
  std::vector<std::string> DisplayEnv() const;

  std::string program_;
  std::string display_;
  pid_t pid_ = 0;
  std::string window_;
  std::string error_;
};

// Runs a command and returns its standard output (trailing line end removed); exit code in *rc.
std::string RunCapture(const std::vector<std::string>& argv, int* rc = nullptr, int timeoutMs = 20000);
// The same with extra environment entries ("NAME=value"), each replacing an inherited one.
std::string RunCaptureWithEnv(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                              int* rc = nullptr, int timeoutMs = 20000);
// Waits for a condition with a deadline, checking every 20 ms.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
