/*
 * Builds the installer's argument vector and turns such a vector into one trace line, relying on
 * the builder's option-then-value order: a new option without a value needs its own case in the
 * trace loop.
 */
#include "app/installer_command_line.h"

namespace {

constexpr const char* kInstallerVersion = "1.0";

}  // namespace

std::vector<std::string> InstallerArguments(const std::string& programName, int shopId, const std::string& mode,
                                            const std::string& identifier, const std::string& password,
                                            const std::string& launcherPath) {
  std::vector<std::string> argv = {programName, "-bshopid", std::to_string(shopId), "-mode", mode, "-modeid", identifier};
  if (!password.empty()) {
    argv.push_back("-modepw");
    argv.push_back(password);
  }
  argv.insert(argv.end(), {"-path", launcherPath, "-pver", kInstallerVersion, "-saveaccount"});
  return argv;
}

std::string TracedCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  // Options and values alternate from argv[1]; "-saveaccount" stands alone at the end.
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& option = argv[i];
    line += " " + option;
    if (option == "-saveaccount" || i + 1 >= argv.size()) continue;
    // Advancing i here keeps a value that looks like an option, such as an identifier "-modepw",
    // from being read as one.
    const std::string& value = argv[++i];
    // The option name is already in the line.
    if (option == "-modepw") continue;  // never traced
    line += option == "-path" ? " \"" + value + "\"" : " " + value;
  }
  return line;
}
