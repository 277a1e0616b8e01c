// The service side of a login for one test: a TempWorld whose "files" folder holds an
// installer, the stand-in started on 127.0.0.1 writing the world's launcher.ini and client.ini
// (services.ini is the user's, in the settings folder), the folder layout pointed at the
// world, and the demo account as the wizard builds it for the service's steps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/account.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/world_layout.h"

// What a service world's stand-in serves as kDemoInstaller until a test writes something
// else there.
constexpr const char* kServedInstallerBytes = "installer bytes\n";

// An account as the wizard hands it to the service's steps: typed login and password,
// its own mode, shop 2.
Account DemoAccount(const std::string& login = kDemoLogin, const std::string& password = kDemoPassword);

// Whether the user's settings folder exists before the test: not yet on a first run.
enum class UserSettings { Present, NotYet };

class ServiceWorld {
 public:
  // Writes files/<kDemoInstaller> and creates the user's settings folder unless told it
  // is a first run; nothing runs yet.
  explicit ServiceWorld(UserSettings settings = UserSettings::Present);
  ServiceWorld(const ServiceWorld&) = delete;
  ServiceWorld& operator=(const ServiceWorld&) = delete;

  // Starts the stand-in (after stopping one started before) with "--write-settings
  // <program folder> --files <files folder>" and extraArgs, then, the first time, points
  // the folder layout at the world. A test writes what the stand-in must find before.
  ::testing::AssertionResult Start(const std::vector<std::string>& extraArgs = {});

  std::string FilesFolder() const { return world.Root() + "/files"; }
  std::string SettingsFolder() const { return world.DataHome() + "/Pellanor/settings"; }

  TempWorld world;
  std::unique_ptr<StandinProcess> standin;

 private:
  std::unique_ptr<WorldLayout> layout_;
};

// A fixture holding a service world under the names the service tests use; a derived
// SetUp writes what differs, then calls ASSERT_TRUE(StartService(...)).
class ServiceWorldTest : public ::testing::Test {
 protected:
  explicit ServiceWorldTest(UserSettings settings = UserSettings::Present) : service_(settings) {}
  ::testing::AssertionResult StartService(const std::vector<std::string>& extraArgs = {}) {
    return service_.Start(extraArgs);
  }

  ServiceWorld service_;
  TempWorld& world_ = service_.world;
  std::unique_ptr<StandinProcess>& standin_ = service_.standin;
};
