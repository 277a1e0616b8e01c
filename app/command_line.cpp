#include "app/command_line.h"

#include <strings.h>

#include "build_config.h"
#include "git_description.h"

namespace {

constexpr const char* kProgramName = LAUNCHER_COMMAND_NAME;

}  // namespace

bool IsAutomationSwitch(const std::string& a) {
  // Drops one leading character only, so "--Embedding" leaves "-Embedding" and does not match.
  if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) return false;
  const char* word = a.c_str() + 1;
  return strcasecmp(word, "Embedding") == 0 || strcasecmp(word, "Automation") == 0;
}

LaunchRequest ParseLaunchRequest(const std::vector<std::string>& arguments) {
  LaunchRequest request;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    LaunchAction action;
    if (a == "--help" || a == "-h") action = LaunchAction::ShowHelp;
    else if (a == "--version") action = LaunchAction::ShowVersion;
    else if (a == "--check-settings") action = LaunchAction::CheckSettings;
    else if (a == "--verify-installer") {
      // Its file is the next argument, whatever it looks like.
      if (i + 1 == arguments.size()) return {LaunchAction::BadArgument, a, {}};
      action = LaunchAction::VerifyInstaller;
      if (request.action == LaunchAction::RunWizard) request.installer = arguments[i + 1];
      ++i;
    }
    else if (IsAutomationSwitch(a)) continue;
    else return {LaunchAction::BadArgument, a, {}};
    // The first terminal answer asked for is the one given.
    if (request.action == LaunchAction::RunWizard) request.action = action;
  }
  return request;
}

std::string HelpText() {
  return std::string("Usage: ") + kProgramName + " [OPTION]\n" +
         "The Pellanor installer and launcher wizard (" LAUNCHER_LOCALISATION_COLUMN " build).\n"
         "Without an option it opens the wizard.\n"
         "\n"
         "  --check-settings   print the service hosts, the public key's fingerprint, the\n"
         "                     trust anchors and the publisher this program folder uses;\n"
         "                     exit code 1 when any of them is unusable\n"
         "  --verify-installer FILE\n"
         "                     check the installer FILE as the wizard would before starting\n"
         "                     it (signature, publisher, trust anchors) and print the\n"
         "                     verdict; exit code 1 when it would not run\n"
         "  --version          print the version\n"
         "  -h, --help         print this help\n"
         "  -Embedding, -Automation (or /Embedding, /Automation)\n"
         "                     started by an automation client\n"
         "\n"
         "Exit codes: 0 done, 1 settings unusable or installer refused, 2 bad command line,\n"
         "3 no display.\n"
         "Settings: launcher.ini and settings/ beside the program; every key is explained in\n"
         "/usr/share/doc/" LAUNCHER_COMMAND_NAME "/launcher.ini.example and " LAUNCHER_COMMAND_NAME "(1).\n";
}

std::string VersionText() {
  std::string text = std::string(kProgramName) + " " + LAUNCHER_VERSION_TEXT;
  const std::string description = LAUNCHER_GIT_DESCRIPTION;
  if (!description.empty()) text += " (git " + description + ")";
  return text + "\n";
}
