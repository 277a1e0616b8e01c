// pellanor-launcher: the wizard, or one of the terminal answers of its command line.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/control_ids.h"
#include "app/installer_check.h"
#include "app/launcher_app.h"
#include "app/settings_check.h"
#include "build_config.h"
#include "config/folder_layout.h"
#include "platform/core_dumps.h"
#include "platform/display_check.h"
#include "platform/program_arguments.h"
#include "platform/stale_program_images.h"

namespace {

int RunSettingsCheck() {
  SetupLayout(IDR_LOCALISATION, nullptr, true);
  SettingsReport report = CheckSettings();
  ReleaseLayout();
  fputs(report.text.c_str(), stdout);
  return report.usable ? kExitDone : kExitSettingsUnusable;
}

int RunInstallerCheck(const std::string& path) {
  SetupLayout(IDR_LOCALISATION, nullptr, true);
  InstallerReport report = CheckInstallerFile(path);
  ReleaseLayout();
  fputs(report.text.c_str(), stdout);
  return report.wouldRun ? kExitDone : kExitInstallerRefused;
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 from here on, whatever the system's code page.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) utf8Argv.push_back(&argument[0]);
  utf8Argv.push_back(nullptr);
  const LaunchRequest request = ParseLaunchRequest(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  switch (request.action) {
    case LaunchAction::ShowHelp:
      fputs(HelpText().c_str(), stdout);
      return kExitDone;
    case LaunchAction::ShowVersion:
      fputs(VersionText().c_str(), stdout);
      return kExitDone;
    case LaunchAction::CheckSettings:
      return RunSettingsCheck();
    case LaunchAction::VerifyInstaller:
      return RunInstallerCheck(request.installer);
    case LaunchAction::BadArgument:
      fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", LAUNCHER_COMMAND_NAME,
              request.badArgument.c_str(), LAUNCHER_COMMAND_NAME);
      return kExitBadArgument;
    case LaunchAction::RunWizard:
      break;
  }
  // Without a display the toolkit would end the process with the code of unusable
  // settings; a code of its own tells a script what is missing.
  std::string display;
  if (!CanOpenDisplay(&display)) {
    fprintf(stderr, "%s: cannot open the display \"%s\": the wizard needs an X display (set DISPLAY)\n",
            LAUNCHER_COMMAND_NAME, display.c_str());
    return kExitNoDisplay;
  }
  // Before anything can hold a password: no core dump will ever carry one.
  DisableCoreDumps();
  // A killed run's installer image, once nothing runs from it any more.
  RemoveStaleProgramImages();
  // Ctrl+C in the terminal that started the wizard must not kill it half-way.
  signal(SIGINT, SIG_IGN);
  CLauncherApp& app = TheApp();
  app.SetCommandLine(static_cast<int>(arguments.size()), utf8Argv.data());
  app.InitInstance();
  return app.ExitInstance();
}
