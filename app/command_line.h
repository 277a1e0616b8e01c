// The launcher's command line: the wizard by default; help, version, the settings check and
// the installer check answer on the terminal and open no window.
#pragma once

#include <string>
#include <vector>

enum class LaunchAction { RunWizard, ShowHelp, ShowVersion, CheckSettings, VerifyInstaller, BadArgument };

struct LaunchRequest {
  LaunchAction action = LaunchAction::RunWizard;
  std::string badArgument;  // with BadArgument: the first argument not understood
  std::string installer;    // with VerifyInstaller: the file to check
};

// Exit codes of the terminal answers.
constexpr int kExitDone = 0;
constexpr int kExitSettingsUnusable = 1;
constexpr int kExitInstallerRefused = 1;
constexpr int kExitBadArgument = 2;
constexpr int kExitNoDisplay = 3;  // the wizard needs an X display and none could be opened

// The arguments after the program name. The automation switches ("-Embedding", ...) run
// the wizard; anything else that is not one of our options is a bad argument.
LaunchRequest ParseLaunchRequest(const std::vector<std::string>& arguments);

// "-Embedding", "/Embedding", "-Automation" or "/Automation", in any case.
bool IsAutomationSwitch(const std::string& argument);

std::string HelpText();
// "pellanor-launcher 1.0.0", then the git description in brackets when built from a checkout.
std::string VersionText();
