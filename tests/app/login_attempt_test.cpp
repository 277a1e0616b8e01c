// A login attempt without a window: whenever the customer ends the wizard, the attempt stops
// right after the request in progress, asks nothing more, starts nothing and leaves no
// received installer behind; an installer that fails its check is removed as well.
#include "app/login_attempt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_temp_folder.h"
#include "service/server_directory.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/world_layout.h"

namespace {

constexpr const char* kInstaller = "_launcher_PellanorAutoInstall.exe";

TEST(LoginAttemptTest, EndedAtEachStepStopsThereAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    int endedAt;  // which Ended() question is answered yes (1: after the check, ...; 0: none)
    LoginStep step;
    size_t logins, downloads;
    // What the wizard hears, in order: each step passed before the next one shows anything
    // (the Install page is set up from what the login said).
    std::vector<std::string> heard;
  } cases[] = {
      {"ended during the check", 1, LoginStep::CheckFlags, 0, 0, {}},
      {"ended during the login", 2, LoginStep::Login, 1, 0, {"check passed"}},
      {"ended during the download", 3, LoginStep::Download, 1, 1, {"check passed", "login passed", "download"}},
      {"not ended: the unsigned installer is rejected", 0, LoginStep::SignatureCheck, 1, 1,
       {"check passed", "login passed", "download"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld world;
    world.WriteFile(std::string("files/") + kInstaller, "installer bytes, no signature\n");
    std::filesystem::create_directories(world.DataHome() + "/Pellanor/settings");
    StandinProcess standin({"--write-settings", world.ProgramDir(), "--files", world.Root() + "/files"});
    ASSERT_TRUE(standin.Ready()) << standin.Error();
    WorldLayout layout(world);
    RunTempFolder runFolder;
    ASSERT_TRUE(runFolder.Create(world.DataHome() + "/", 101));

    int asked = 0, starts = 0;
    std::vector<std::string> heard;
    LoginCallbacks callbacks;
    callbacks.ended = [&] { return ++asked == c.endedAt; };
    callbacks.stepPassed = [&](LoginStep step) {
      heard.push_back(step == LoginStep::CheckFlags ? "check passed" : step == LoginStep::Login ? "login passed" : "?");
    };
    callbacks.downloadBegins = [&] { heard.push_back("download"); };
    callbacks.progress = [](long long, long long) {};
    callbacks.startInstaller = [&](const SealedProgram&, const std::vector<std::string>&, std::string*) {
      ++starts;
      return true;
    };
    ServerDirectory directory;
    ASSERT_EQ(directory.NetworkStart(), 0);
    LoginInput input{kDemoLogin, "pln", kDemoPassword, 2, kInstaller, runFolder.Path(), world.ProgramDir() + "launcher"};
    LoginResult result = LoginAttempt(directory, runFolder, callbacks).Run(input);

    EXPECT_EQ(result.ended, c.endedAt != 0);
    EXPECT_EQ(static_cast<int>(result.step), static_cast<int>(c.step));
    EXPECT_EQ(result.messageKey, c.endedAt ? "" : "IDS_ERROR_SIGNATURE");
    EXPECT_EQ(standin.RequestCount("DRM-C-REQLOGIN"), c.logins);
    EXPECT_EQ(standin.RequestCount("UPD-C-REQFILE"), c.downloads);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(result.program.IsValid());
    EXPECT_FALSE(TempWorld::Exists(runFolder.Path() + kInstaller));
  }
}

}  // namespace
