// Every failure the customer is shown leaves one warning line with its cause in the system
// log, for support; none of them (nor anything else the launcher logs) holds the password
// or its stored form. The real launcher is driven as a customer would, against the
// stand-in; the system log is read through its copy (PELLANOR_DEBUG_OUTPUT).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWrongPassword = "Wrong-Secret-42";

std::vector<std::string> WarningLines(const std::string& copy) {
  std::vector<std::string> lines;
  const std::string text = TempWorld::ReadFile(copy);
  for (size_t at = text.find("warning: "); at != std::string::npos; at = text.find("warning: ", at + 1)) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return lines;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

class FailureWarningsTest : public DemoWizardTest {
 protected:
  // Signs a file with the demo publisher, as the service's installer is signed.
  std::string Signed(const std::string& content) {
    const std::string in = world_.Root() + "/unsigned.bin", out = world_.Root() + "/signed.bin";
    world_.WriteFile(in, content);
    return SignWithDemoCertificate("publisher", in, out);
  }

};

TEST_F(FailureWarningsTest, EachFailureScreenLeavesOneWarningWithItsCause) {
  const std::string demoInstaller = TempWorld::ReadFile(DemoFilesFolder() + "/" + kDemoInstaller);
  struct Case {
    const char* name;
    const char* login;
    const char* password;
    std::function<std::string()> served;  // the installer the update service serves; empty: none
    bool serviceDown;
    std::vector<std::string> warning;  // each in the one warning line
  } cases[] = {
      {"no service", kDemoLogin, kDemoPassword, [&] { return demoInstaller; }, true,
       {"Login failed: no answer from the service: SwiCheckFlags, server 127.0.0.1:", "status 501",
        "transport: "}},
      {"unknown login", "nobody@trevan.example", kDemoPassword, [&] { return demoInstaller; }, false,
       {"Login refused: the service does not know the login: SwiCheckFlags, server 127.0.0.1:", "status 200"}},
      {"wrong password", kDemoLogin, kWrongPassword, [&] { return demoInstaller; }, false,
       {"Login refused by the DRM server: DrmReqLogin, server 127.0.0.1:", "status 403"}},
      {"no installer to download", kDemoLogin, kDemoPassword, nullptr, false,
       {"Installer download failed: GetUpdate _launcher_PellanorAutoInstall.exe, server 127.0.0.1:", "status 404",
        "last failed step StatusNot200"}},
      {"unsigned installer", kDemoLogin, kDemoPassword,
       [&] { return TempWorld::ReadFile(LAUNCHER_BINARY_DIR "/tools/demo_installer/pellanor-demo-installer"); }, false,
       {"Installer rejected: no trailer"}},
      {"installer that cannot start", kDemoLogin, kDemoPassword, [&] { return Signed("not a program\n"); }, false,
       {"Installer not started: cannot start the program: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(files_ + "/" + kDemoInstaller);
    if (c.served) world_.WriteFile(files_ + "/" + kDemoInstaller, c.served());
    ASSERT_NO_FATAL_FAILURE(StartStandin());
    StandinProcess& standin = *standin_;
    if (c.serviceDown) standin.Stop();
    // At Debug 1 the debug log names the same cause.
    const std::string clientIni = world_.ProgramDir() + "settings/client.ini";
    world_.WriteFile(clientIni, TempWorld::ReadFile(clientIni) + "[Manager]\r\nDebug=1\r\n");
    const std::string debugLog = world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG";
    fs::remove(debugLog);

    const std::string copy = world_.Root() + "/system-log-" + std::to_string(&c - cases) + ".txt";
    LauncherRun run(world_, world_.ProgramDir());
    ASSERT_TRUE(run.Start({"PELLANOR_DEMO_PACE_MS=5", "PELLANOR_DEBUG_OUTPUT=" + copy})) << run.Error();
    ASSERT_NO_FATAL_FAILURE(LogIn(run, c.login, c.password));
    ASSERT_TRUE(WaitUntil([&] { return !WarningLines(copy).empty(); }, 30000)) << TempWorld::ReadFile(copy);
    // The wizard stays on its failure screen; no second warning follows.
    EXPECT_TRUE(run.Running());
    const std::vector<std::string> warnings = WarningLines(copy);
    ASSERT_EQ(warnings.size(), 1u) << TempWorld::ReadFile(copy);
    for (const std::string& part : c.warning) EXPECT_NE(warnings[0].find(part), std::string::npos) << part << "\n" << warnings[0];
    std::string cause = warnings[0].substr(std::string("warning: ").size());
    while (!cause.empty() && (cause.back() == '\r' || cause.back() == '\n')) cause.pop_back();
    const std::string debugText = TempWorld::ReadFile(debugLog);
    const size_t first = debugText.find(cause);
    EXPECT_NE(first, std::string::npos) << cause << "\n" << debugText;
    EXPECT_EQ(debugText.find(cause, first + 1), std::string::npos) << "the cause twice:\n" << debugText;

    // Neither the typed password nor its stored form anywhere in what was logged.
    const std::string logged = TempWorld::ReadFile(copy);
    const std::string digest = Md5Hex(c.password, strlen(c.password));
    for (const std::string& secret : {std::string(c.password), digest, Upper(digest)})
      EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
