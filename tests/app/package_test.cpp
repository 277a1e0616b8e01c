// The customer's package: the second bundled shop's (Galmor Books: its own names, English
// column, compiled-in CA, a publisher with quotes) built as `make package` builds it,
// unpacked into a temporary root, and its installed launcher taken through the demo path
// under a virtual X server. The main build is the Trevan shop's, so both shops' paths run.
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

constexpr const char* kProgramFolder = "/opt/pellanor-galmor/";
constexpr const char* kCommand = "pellanor-galmor";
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
    deb_ = RunCapture({"bash", LAUNCHER_SOURCE_DIR "/scripts/build-package", LAUNCHER_BINARY_DIR "/package-galmor",
                       std::to_string(std::max(2u, std::thread::hardware_concurrency() / 3)),
                       "-DLAUNCHER_SHOP=" LAUNCHER_SOURCE_DIR "/shops/galmor.cmake"},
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
  const std::string program = root_ + kProgramFolder + kCommand;
  const std::string ldd = RunCapture({"ldd", program});
  EXPECT_NE(ldd.find("libc.so"), std::string::npos) << ldd;
  EXPECT_EQ(ldd.find("fltk"), std::string::npos) << ldd;
  EXPECT_EQ(ldd.find("not found"), std::string::npos) << ldd;
  // Release and stripped: no symbol table, no debugging information; bound at load.
  const std::string sections = RunCapture({"sh", "-c", "readelf -S " + program});
  EXPECT_EQ(sections.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
  EXPECT_NE(RunCapture({"sh", "-c", "readelf -d " + program}).find("BIND_NOW"), std::string::npos);
  // The accessibility libraries only in the module beside it, which finds all it needs.
  EXPECT_EQ(ldd.find("libatk"), std::string::npos) << ldd;
  const std::string module = RunCapture({"ldd", root_ + kProgramFolder + "pellanor-accessibility.so"});
  EXPECT_NE(module.find("libatk-bridge-2.0.so"), std::string::npos) << module;
  EXPECT_EQ(module.find("not found"), std::string::npos) << module;

  // The shop's login-exchange secrets are in the installed launcher.ini, not in the program.
  const std::string ini = TempWorld::ReadFile(root_ + kProgramFolder + "launcher.ini");
  EXPECT_NE(ini.find("\r\n[Service]\r\nLoginKey=GalmorLoginKey16\r\nLoginIV=GalmorLoginIV-16\r\n"), std::string::npos) << ini;
  EXPECT_EQ(TempWorld::ReadFile(program).find("GalmorLoginKey16"), std::string::npos);
  EXPECT_TRUE(TempWorld::Exists(root_ + kProgramFolder + "settings/client.ini"));
  EXPECT_EQ(fs::read_symlink(root_ + "/usr/bin/" + kCommand), std::string(kProgramFolder) + kCommand);
  const std::string entry = TempWorld::ReadFile(root_ + "/usr/share/applications/pellanor-galmor.desktop");
  for (const char* line : {"[Desktop Entry]\n", "Type=Application\n", "Name=Pellanor Galmor Books\n",
                           "Name[fr]=Pellanor Galmor Books\n", "Keywords=", "Exec=/opt/pellanor-galmor/pellanor-galmor\n",
                           "Icon=pellanor-galmor\n", "StartupWMClass=pellanor-galmor\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line << entry;
  // Every usual icon size, each PNG as wide and high as its folder says, and the SVG.
  for (unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::string icon = TempWorld::ReadFile(root_ + "/usr/share/icons/hicolor/" + folder + "/apps/pellanor-galmor.png");
    ASSERT_GT(icon.size(), 24u) << folder;
    EXPECT_EQ(icon.substr(1, 3), "PNG");
    const std::string side = {'\0', '\0', static_cast<char>(size >> 8), static_cast<char>(size & 0xff)};
    EXPECT_EQ(icon.substr(16, 8), side + side) << folder;
  }
  EXPECT_TRUE(TempWorld::Exists(root_ + "/usr/share/icons/hicolor/scalable/apps/pellanor-galmor.svg"));
  EXPECT_TRUE(TempWorld::Exists(root_ + "/usr/share/man/man1/pellanor-galmor.1.gz"));
  EXPECT_TRUE(TempWorld::Exists(root_ + "/usr/share/doc/pellanor-galmor/copyright"));
  EXPECT_TRUE(TempWorld::Exists(root_ + "/usr/share/doc/pellanor-galmor/launcher.ini.example"));
  int rc = -1;
  const std::string appstream = RunCapture({"sh", "-c", "appstreamcli validate --no-net " + root_ +
                                                            "/usr/share/metainfo/pellanor-galmor.metainfo.xml 2>&1"}, &rc);
  EXPECT_EQ(rc, 0) << appstream;

  // lintian finds nothing but what any package of /opt carries.
  const std::string lintian = RunCapture({"sh", "-c", "lintian --tag-display-limit 0 " + deb_ + " 2>/dev/null"});
  size_t lines = 0;
  for (size_t at = 0; at < lintian.size(); at = lintian.find('\n', at) + 1) {
    const std::string line = lintian.substr(at, lintian.find('\n', at) - at);
    if (line.empty()) continue;
    ++lines;
    EXPECT_TRUE(line.find(": dir-or-file-in-opt ") != std::string::npos ||
                line.find(": non-etc-file-marked-as-conffile ") != std::string::npos)
        << line;
    if (lintian.find('\n', at) == std::string::npos) break;
  }
  EXPECT_GT(lines, 0u) << "lintian said nothing at all: " << lintian;

  // The administrator's settings are conffiles; one version in the package and the program.
  RunCapture({"dpkg-deb", "-e", deb_, world_.Root() + "/control"}, &rc);
  EXPECT_EQ(TempWorld::ReadFile(world_.Root() + "/control/conffiles"),
            "/opt/pellanor-galmor/launcher.ini\n/opt/pellanor-galmor/settings/client.ini\n");
  const std::string version = RunCapture({"dpkg-deb", "-f", deb_, "Version"});
  EXPECT_EQ(RunCapture({program, "--version"}).rfind("pellanor-galmor " + version, 0), 0u) << version;

  // As installed, before any launcher.ini names them: the shop's key, its compiled-in CA and
  // its publisher, quotes and all.
  const std::string check = RunCapture({program, "--check-settings"}, &rc);
  EXPECT_EQ(rc, 0) << check;
  for (const char* text : {"Shop: Galmor Books (localisation column en)\n", "TrustAnchors: built-in\n",
                           "Galmor Books Installer CA", "Publisher: Galmor Books \"Installer\" Ltd\n",
                           "UpdateHost: https://update.galmor.example:8443\n", "LoginKey/LoginIV: set\n",
                           "Settings usable."})
    EXPECT_NE(check.find(text), std::string::npos) << text << "\n" << check;

  const std::string control = RunCapture({"dpkg-deb", "-f", deb_, "Depends"});
  EXPECT_EQ(control.find("fltk"), std::string::npos) << control;
  // Loaded at run time, so named by hand: the package must still pull it in.
  // dpkg-shlibdeps reads the accessibility module too.
  EXPECT_NE(control.find("libatk-bridge2.0-0"), std::string::npos) << control;
  for (const char* loaded : {"libcurl4 (>= ", "libsystemd0", "libproxy1v5"})
    EXPECT_NE(control.find(loaded), std::string::npos) << loaded << "\n" << control;

  // The installed launcher through the demo path.
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start());
  const std::string programDir = root_ + kProgramFolder;
  StandinProcess standin(DemoStandinArgs(programDir, ServedDemoFiles(world_)));
  ASSERT_TRUE(standin.Ready()) << standin.Error();

  // The link on the PATH is absolute, so it leads nowhere in this unpacked root: the program
  // itself is started (make test-install runs it through the link, installed for real).
  LauncherRun run(world_, LauncherRun::Installed{program});
  ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5"})) << run.Error();
  const std::string wmClass = RunCapture({"xprop", "-id", run.Window(), "WM_CLASS"});
  EXPECT_EQ(wmClass, "WM_CLASS(STRING) = \"pellanor-galmor\", \"pellanor-galmor\"");

  ASSERT_NO_FATAL_FAILURE(LogIn(run, kDemoLogin, kDemoPassword));
  std::string report;
  ASSERT_TRUE(WaitUntil([&] { return !(report = FindInstallerReport(world_.DataHome(), true)).empty(); }, 60000))
      << "the installed launcher did not run the installer to its end";
  EXPECT_NE(TempWorld::ReadFile(report).find("path=" + programDir + kCommand + "\n"), std::string::npos)
      << TempWorld::ReadFile(report);
  ASSERT_TRUE(run.Click(kEndX, kEndY));
  EXPECT_EQ(run.WaitForExit(20000), 0);
}

}  // namespace
