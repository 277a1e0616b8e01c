#include "testkit/demo_service.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ServedDemoFiles(const TempWorld& world) {
  const std::string files = world.Root() + "/files";
  fs::create_directories(files);
  // Overwriting lets a test call this again for the same world; without it a second copy would
  // throw.
  fs::copy_file(DemoFilesFolder() + "/" + kDemoInstaller, files + "/" + kDemoInstaller,
                fs::copy_options::overwrite_existing);
  return files;
}

std::string SignWithDemoCertificate(const std::string& signer, const std::string& in, const std::string& out) {
  const std::string pki = LAUNCHER_BINARY_DIR "/demo/pki/";
  // Starts as a failure, so a run that never sets it is not taken for success.
  int rc = -1;
  RunCapture({LAUNCHER_BINARY_DIR "/tools/sign_installer/pellanor-sign", "--cert", pki + signer + ".pem", "--key",
              pki + signer + ".key", in, out},
             &rc);
  // EXPECT and not ASSERT, because ASSERT macros return without a value and this function returns
  // a string.
  EXPECT_EQ(rc, 0) << "signing with " << signer;
  return TempWorld::ReadFile(out);
}

std::string FindInstallerReport(const std::string& dataHome, bool finishedOnly) {
  std::error_code ec;
  // With the error code given, a missing _plntmp folder yields an empty range instead of an
  // exception, and the result is the empty string.
  for (const auto& run : fs::directory_iterator(dataHome + "/_plntmp", ec)) {
    const std::string report = run.path().string() + "/demo-installer-report.txt";
    if (!TempWorld::Exists(report)) continue;
    if (!finishedOnly || TempWorld::ReadFile(report).find("ended=finished") != std::string::npos) return report;
  }
  return "";
}

void FillLogin(const LauncherRun& run, const std::string& login, const std::string& password) {
  ASSERT_TRUE(run.Click(kLoginX, kLoginY));
  ASSERT_TRUE(run.Type(login));
  ASSERT_TRUE(run.Click(kPasswordX, kPasswordY));
  ASSERT_TRUE(run.Type(password));
}

void LogIn(const LauncherRun& run, const std::string& login, const std::string& password) {
  FillLogin(run, login, password);
  ASSERT_TRUE(run.Key("Return"));
}

void DemoWizardTest::SetUp() {
  if (!Xvfb::Available()) GTEST_SKIP() << "Xvfb is not installed";
  xvfb_.SetDpi(screenDpi_);
  ASSERT_TRUE(xvfb_.Start(screenWidth_, screenHeight_));
  files_ = ServedDemoFiles(world_);
  StartStandin();
}

void DemoWizardTest::StartStandin() {
  if (standin_) standin_->Stop();
  std::vector<std::string> args = DemoStandinArgs(world_.ProgramDir(), files_);
  args.insert(args.end(), standinArgs_.begin(), standinArgs_.end());
  standin_ = std::make_unique<StandinProcess>(args);
  ASSERT_TRUE(standin_->Ready()) << standin_->Error();
}

void DemoWizardTest::StartLauncher(const std::vector<std::string>& env) {
  // Destroys the previous launcher first; assignment alone would construct the new one while the
  // old still existed.
  run_.reset();
  run_ = std::make_unique<LauncherRun>(world_, world_.ProgramDir());
  ASSERT_TRUE(run_->Start(env)) << run_->Error();
}
