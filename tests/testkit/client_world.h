// The world a service client runs in during a test: a temporary program folder (with its
// launcher.ini and the base copy of client.ini under settings/), a data folder with the
// logs folder, the process-wide layout pointed at them, and an empty error record.
// Requests to loopback never go through a proxy of the environment.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/folder_layout.h"
#include "config/ini_engine.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "support/error_context.h"
#include "testkit/temp_world.h"

class ClientWorld : public TempWorld {
 public:
  ClientWorld() : saved_(Layout()) {
    FolderLayout& l = Layout();
    l.ProgramDir = l.ProgramFolder = l.AppRoot = l.ManagerFolder = ProgramDir();
    l.UserDataFolder = DataHome() + "/";
    l.LogsFolder = DataHome() + "/pellanor/logs";
    std::filesystem::create_directories(l.LogsFolder);
    std::filesystem::create_directories(ProgramDir() + "settings");
    ClientIni().SetBaseFolder((ProgramDir() + "settings").c_str());
    ClientIni().SetUserFolder((DataHome() + "/Pellanor/settings").c_str());
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    TheErrorContext().ClearContext();
  }
  ~ClientWorld() {
    TheErrorContext().ClearContext();
    ClientIni().SetBaseFolder("");
    ClientIni().SetUserFolder("");
    Layout() = saved_;
  }

  std::string LauncherIni() const { return ProgramDir() + "launcher.ini"; }
  std::string ClientIniBase() const { return ProgramDir() + "settings/client.ini"; }
  void SetService(const char* key, const std::string& value) const {
    ini::WriteString(LauncherIni(), keys::kServiceSection, key, value);
  }
  void SetDebugLevel(int level) const {
    ini::WriteString(ClientIniBase(), keys::kManagerSection, keys::kDebug, std::to_string(level));
  }
  std::string DebugLog() const { return Exists(DebugLogPath()) ? ReadFile(DebugLogPath()) : std::string(); }

 private:
  FolderLayout saved_;
};
