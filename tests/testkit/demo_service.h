// What the end-to-end tests share about the demo: the stand-in's signed installer, the
// points of the wizard a customer clicks to log in, and the report the demo installer
// leaves behind.
#pragma once

#include <string>

#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"

constexpr const char* kDemoInstaller = "_launcher_PellanorAutoInstall.exe";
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
