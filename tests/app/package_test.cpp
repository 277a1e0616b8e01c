// The customer's package: built as `make package` builds it, unpacked into a temporary
// root, and its installed launcher taken through the demo path under a virtual X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFolder = "/opt/pellanor-launcher/";
// The first package build compiles the launcher once more (later runs only relink it).
constexpr int kPackageBuildMs = 240000;

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef LAUNCHER_SANITIZED
    GTEST_SKIP() << "the package is a Release build; the plain suite tests it";
#endif
    if (!Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
    int rc = -1;
    deb_ = RunCapture({"bash", LAUNCHER_SOURCE_DIR "/scripts/build-package", LAUNCHER_BINARY_DIR "/package",
                       std::to_string(std::max(2u, std::thread::hardware_concurrency() / 3))},
                      &rc, kPackageBuildMs);
    deb_ = deb_.substr(deb_.rfind('\n') + 1);
    ASSERT_EQ(rc, 0) << "the package did not build: " << deb_;
    ASSERT_TRUE(TempWorld::Exists(deb_)) << deb_;
    root_ = world_.Root() + "/root";
    RunCapture({"dpkg", "-x", deb_, root_}, &rc);
    ASSERT_EQ(rc, 0);
  }
  TempWorld world_;
  std::string deb_, root_;
};

// One test, so that no two runs build the package folder at once.
TEST_F(PackageTest, InstalledLauncherLinksNoFltkAndRunsTheDemoPath) {
  const std::string program = root_ + kProgramFolder + "pellanor-launcher";
  const std::string ldd = RunCapture({"ldd", program});
  EXPECT_NE(ldd.find("libc.so"), std::string::npos) << ldd;
  EXPECT_EQ(ldd.find("fltk"), std::string::npos) << ldd;
  EXPECT_EQ(ldd.find("not found"), std::string::npos) << ldd;
  // Release and stripped: no symbol table, no debugging information.
  const std::string sections = RunCapture({"sh", "-c", "readelf -S " + program});
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos);

  EXPECT_TRUE(TempWorld::Exists(root_ + kProgramFolder + "launcher.ini"));
  EXPECT_TRUE(TempWorld::Exists(root_ + kProgramFolder + "settings/client.ini"));
  EXPECT_EQ(fs::read_symlink(root_ + "/usr/bin/pellanor-launcher"), "../../opt/pellanor-launcher/pellanor-launcher");
  const std::string entry = TempWorld::ReadFile(root_ + "/usr/share/applications/pellanor-launcher.desktop");
  for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Exec=/opt/pellanor-launcher/pellanor-launcher\n",
                           "Icon=pellanor-launcher\n", "StartupWMClass=pellanor-launcher\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
  const std::string icon = TempWorld::ReadFile(root_ + "/usr/share/icons/hicolor/48x48/apps/pellanor-launcher.png");
  ASSERT_GT(icon.size(), 24u);
  EXPECT_EQ(icon.substr(1, 3), "PNG");
  // The PNG header's width and height: 48 x 48, as the folder says.
  EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x30\0\0\0\x30", 8));

  const std::string control = RunCapture({"dpkg-deb", "-f", deb_, "Depends"});
  EXPECT_EQ(control.find("fltk"), std::string::npos) << control;

  // The installed launcher through the demo path.
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start());
  const std::string programDir = root_ + kProgramFolder;
  StandinProcess standin(DemoStandinArgs(programDir, ServedDemoFiles(world_)));
  ASSERT_TRUE(standin.Ready()) << standin.Error();

  // Started through the command on the PATH, a link: the launcher still finds its folder.
  LauncherRun run(world_, LauncherRun::Installed{root_ + "/usr/bin/pellanor-launcher"});
  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5"})) << run.Error();
  const std::string wmClass = RunCapture({"xprop", "-id", run.Window(), "WM_CLASS"});
  EXPECT_EQ(wmClass, "WM_CLASS(STRING) = \"pellanor-launcher\", \"pellanor-launcher\"");

  ASSERT_NO_FATAL_FAILURE(LogIn(run, kDemoLogin, kDemoPassword));
  std::string report;
  ASSERT_TRUE(WaitUntil([&] { return !(report = FindInstallerReport(world_.DataHome(), true)).empty(); }, 60000))
      << "the installed launcher did not run the installer to its end";
  EXPECT_NE(TempWorld::ReadFile(report).find("path=" + programDir + "pellanor-launcher\n"), std::string::npos)
      << TempWorld::ReadFile(report);
  ASSERT_TRUE(run.Click(kEndX, kEndY));
  EXPECT_EQ(run.WaitForExit(20000), 0);
}

}  // namespace
