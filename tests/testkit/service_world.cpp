#include "testkit/service_world.h"

#include <filesystem>

#include "service/account_flags.h"

Account DemoAccount(const std::string& login, const std::string& password) {
  Account a;
  a.mode = "pln";
  a.login = login;
  a.SetPassword(password);
  a.flags = ACC_CALLER_BUILT;
  a.shopId = 2;
  return a;
}

ServiceWorld::ServiceWorld(UserSettings settings) {
  world.WriteFile(FilesFolder() + "/" + kDemoInstaller, kServedInstallerBytes);
  if (settings == UserSettings::Present) std::filesystem::create_directories(SettingsFolder());
}

::testing::AssertionResult ServiceWorld::Start(const std::vector<std::string>& extraArgs) {
  if (standin) standin->Stop();
  std::vector<std::string> args = {"--write-settings", world.ProgramDir(), "--files", FilesFolder()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  standin = std::make_unique<StandinProcess>(args);
  if (!standin->Ready()) return ::testing::AssertionFailure() << "the stand-in did not start: " << standin->Error();
  if (!layout_) layout_ = std::make_unique<WorldLayout>(world);
  return ::testing::AssertionSuccess();
}
