// An in-process dialog test whose authentication is the real one, against the stand-in:
// the world's program folder holds the settings' base copies (launcher.ini, client.ini),
// the user's settings folder exists, and `files` is the folder the stand-in serves. A test
// puts the installer it wants there, then (re)starts the stand-in.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "config/folder_layout.h"
#include "testkit/dialog_harness.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"

class DemoDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    UseProgramFolder(env->world.ProgramDir());
    std::filesystem::create_directories(env->world.DataHome() + "/Pellanor/settings");
    files = env->world.Root() + "/files";
    std::filesystem::create_directories(files);
  }

  // A fresh stand-in serving files, the world's settings rewritten to name it.
  void StartStandin() {
    standin.reset();
    standin = std::make_unique<StandinProcess>(DemoStandinArgs(env->world.ProgramDir(), files));
    ASSERT_TRUE(standin->Ready()) << standin->Error();
  }

  std::string files;
  std::unique_ptr<StandinProcess> standin;
};
