// What the end-to-end tests share about the demo: the stand-in's signed installer, the
// points of the wizard a customer clicks to log in, and the report the demo installer
// leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

// Client points of the wizard's login and password fields, and of End on the finished image.
constexpr int kLoginX = 450, kLoginY = 200, kPasswordX = 450, kPasswordY = 230;
constexpr int kEndX = 463, kEndY = 321;

// A "files" folder in the world holding a copy of the signed demo installer, for the
// stand-in to serve (DemoStandinArgs); its path.
std::string ServedDemoFiles(const TempWorld& world);
// Signs in into out with one of the demo certificates ("publisher", "wrong-name",
// "expired", ...), as the service's installer is signed; the signed file's bytes.
std::string SignWithDemoCertificate(const std::string& signer, const std::string& in, const std::string& out);
// The installer report found in one of the run folders below dataHome/_plntmp; with
// finishedOnly, only one whose installer played its messages to the end. Empty when none.
std::string FindInstallerReport(const std::string& dataHome, bool finishedOnly = false);

// Types login and password into the wizard's fields; LogIn then presses Return.
void FillLogin(const LauncherRun& run, const std::string& login, const std::string& password);
void LogIn(const LauncherRun& run, const std::string& login, const std::string& password);

// A test of the real launcher in the demo world: an X server of its own, and the stand-in
// serving the signed demo installer from files_, with the world's settings written by it.
// A test or a derived SetUp starts the launcher.
class DemoWizardTest : public ::testing::Test {
 protected:
  void SetUp() override;  // skipped when Xvfb is not installed
  // (Re)starts the stand-in with DemoStandinArgs and standinArgs_, serving what files_
  // holds now; the world's settings then name its new port.
  void StartStandin();
  // (Re)starts the launcher with extra environment entries and waits for its window; by
  // default the demo installer plays its messages quickly.
  void StartLauncher(const std::vector<std::string>& env = {"PELLANOR_DEMO_PACE_MS=5"});

  TempWorld world_;
  // The virtual screen SetUp starts: its size and density (0: Xvfb's own).
  int screenWidth_ = 1280, screenHeight_ = 800, screenDpi_ = 0;
  Xvfb xvfb_;
  std::string files_;
  std::vector<std::string> standinArgs_;  // more stand-in arguments, set before SetUp
  std::unique_ptr<StandinProcess> standin_;
  std::unique_ptr<LauncherRun> run_;
};
