// The launcher's terminal answers: help, version, a bad argument and the settings check,
// run as the customer or support would run them, without a display (so any attempt to
// open a window would make the run fail).
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "build_config.h"
#include "testkit/launcher_run.h"
#include "testkit/temp_world.h"

namespace fs = std::filesystem;

namespace {

// An odd 1024-bit number and the SHA-256 of its 128 bytes, worked out independently.
const std::string kModulus = "C" + std::string(254, '0') + "1";
constexpr const char* kModulusFingerprint =
    "43:a4:07:40:94:47:bb:96:13:26:59:1e:f4:b0:ba:8e:46:cf:a4:c4:6d:a4:f0:f0:3b:7c:d4:8c:d0:d6:94:af";

// Text of a launcher.ini for the settings check. TrustAnchors stands last so that a test can
// append further keys to the same section. The modulus used with it has 256 hexadecimal digits:
// the leading C sets the top bit and the closing 1 makes it odd.
std::string ServiceSection(const std::string& key, const std::string& anchors,
                           const std::string& updateHost = "upd.trevan.example") {
  return "[Service]\r\nSwitchHost=switch.trevan.example\r\nSwitchHostPattern=sw%d.trevan.example\r\n"
         "LogisticsHost=log.trevan.example\r\nUpdateHost=" +
         updateHost + "\r\nPublicKey=" + key + "\r\nPublisher=Trevan Installer\r\nTrustAnchors=" + anchors + "\r\n";
}

// Each test gets its own folder with a copy of the launcher and the certificate, so settings are
// written beside the copy and the build's own files stay untouched.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = world_.ProgramDir() + "pellanor-launcher";
    fs::copy_file(LauncherProgramPath(), program_);
    fs::copy_file(DemoCaCertificate(), world_.ProgramDir() + "anchors.pem");
    if (const char* display = getenv("DISPLAY")) display_ = display;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
  }
  TempWorld world_;
  std::string program_, display_;
};

// Runs the launcher once per row and compares exit code and output: 0 for an answer or usable
// settings, 1 for unusable settings, 2 for a bad argument. The faulty keys each break one rule:
// 1234 has the wrong length, the G key keeps 256 characters but is not hexadecimal, and the key
// ending in 2 has full length but is even. Naming launcher.ini itself as the anchor file supplies
// one that can be read yet holds no certificate.
TEST_F(CommandLineTest, TerminalAnswersOpenNoWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string launcherIni;  // empty: none
    int exitCode;
    std::vector<std::string> printed;  // each must be in the standard output
    // For a bad argument the program's name is listed here, which shows that a valid option before
    // it, as in --version -x, printed nothing.
    std::vector<std::string> absent;
  } cases[] = {
      {"version", {"--version"}, "", 0, {std::string("pellanor-launcher ") + LAUNCHER_VERSION_TEXT}, {}},
      {"help", {"--help"}, "", 0, {"Usage: pellanor-launcher", "--check-settings", "--version", "--help", "Exit codes"}, {}},
      {"short help", {"-h"}, "", 0, {"Usage: pellanor-launcher"}, {}},
      {"first answer wins", {"--version", "--help"}, "", 0, {"pellanor-launcher "}, {"Usage"}},
      {"unknown option", {"--bogus"}, "", 2, {}, {"Usage", "pellanor-launcher"}},
      {"unknown after a good one", {"--version", "-x"}, "", 2, {}, {"pellanor-launcher"}},
      {"stray argument", {"file.txt"}, "", 2, {}, {"pellanor-launcher"}},
      {"good settings", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem"), 0,
       {"SwitchHost: switch.trevan.example\n",
        "SwitchHostPattern: sw%d.trevan.example (sw1.trevan.example, sw2.trevan.example, sw3.trevan.example)\n",
        "LogisticsHost: log.trevan.example\n", "UpdateHost: upd.trevan.example\n", "Secure: off: plain HTTP\n",
        "TimeoutMs: 60000\n",
        std::string("PublicKey: SHA-256 of the modulus ") + kModulusFingerprint + "\n",
        "  SHA-256 of the SubjectPublicKeyInfo (openssl pkey -pubin -outform DER | sha256sum): "
        "208ae67459dead3518dea4c53978df9ade686a33e2e49a0c01c58f2b0d81ca88\n",
        std::string("Shop: Trevan (localisation column ") + LAUNCHER_LOCALISATION_COLUMN + ")\n",
        "Page flow: login and password (LAUNCHER_HAS_HOME_AND_FORM off, LAUNCHER_AUTH_LOGIN_PASSWORD on)\n",
        "TrustAnchors: file ",
        "anchors.pem\n  CN = Pellanor Test CA\n", "Publisher: Trevan Installer\n",
        "LoginKey/LoginIV: not set", "Settings usable."},
       {"unusable"}},
      {"login secrets set, never shown", {"--check-settings"},
       ServiceSection(kModulus, "anchors.pem") + "LoginKey=0123456789abcdef\r\nLoginIV=fedcba9876543210\r\n", 0,
       {"LoginKey/LoginIV: set\n"}, {"0123456789abcdef", "fedcba9876543210"}},
      {"test server override shown", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem"), 0,
       {"client.ini TestServer SWIserver: 127.0.0.1:8080\n"}, {"unusable"}},
      {"short key", {"--check-settings"}, ServiceSection("1234", "anchors.pem"), 1,
       {"PublicKey: (empty)\n  unusable: 4 characters, not 256 hexadecimal digits (the 1024-bit modulus as `openssl rsa",
        "Settings unusable."}, {}},
      {"key not hexadecimal", {"--check-settings"}, ServiceSection("G" + kModulus.substr(1), "anchors.pem"), 1,
       {"  unusable: not hexadecimal ("}, {}},
      {"even key", {"--check-settings"}, ServiceSection(kModulus.substr(0, 255) + "2", "anchors.pem"), 1,
       {"  unusable: not an odd 1024-bit number ("}, {}},
      {"missing anchor file", {"--check-settings"}, ServiceSection(kModulus, "nowhere.pem"), 1,
       {"nowhere.pem\n  unusable: cannot be read\n", "Settings unusable."}, {}},
      {"anchor file without certificate", {"--check-settings"}, ServiceSection(kModulus, "launcher.ini"), 1,
       {"  unusable: holds no certificate\n"}, {}},
      {"empty host", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem", ""), 1,
       {"UpdateHost: (empty)\n  unusable: \"\" is not a host: write host, host:port or https://host[:port]"}, {}},
      {"host with a blank", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem", "upd trevan"), 1,
       {"UpdateHost: upd trevan\n  unusable: \"upd trevan\" is not a host: write host, host:port"}, {}},
      {"plain http written out", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem", "http://upd.x"), 1,
       {"  unusable: \"http://upd.x\": plain HTTP is the default, so write the host without http:// (upd.x)"}, {}},
      {"plain host with its port", {"--check-settings"}, ServiceSection(kModulus, "anchors.pem", "127.0.0.1:50283"), 0,
       {"UpdateHost: 127.0.0.1:50283\n"}, {"unusable"}},
      {"two numbers in the pattern", {"--check-settings"},
       "[Service]\r\nSwitchHostPattern=sw%d-%d.x\r\nPublicKey=" + kModulus + "\r\nTrustAnchors=anchors.pem\r\n", 1,
       {"  unusable: \"sw%d-%d.x\" must hold exactly one %d"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one world, so the settings left by the row before are removed; a row with
    // empty launcherIni runs without that file.
    fs::remove(world_.ProgramDir() + "launcher.ini");
    fs::remove_all(world_.ProgramDir() + "settings");
    if (!c.launcherIni.empty()) world_.WriteFile(world_.ProgramDir() + "launcher.ini", c.launcherIni);
    // The row is recognised by its name, so renaming it only in the table would drop client.ini
    // and with it the expected override line.
    if (std::string(c.name) == "test server override shown")
      world_.WriteFile(world_.ProgramDir() + "settings/client.ini", "[TestServer]\r\nSWIserver=127.0.0.1:8080\r\n");
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    int rc = -1;
    // The added line end lets an expected text ending in one match the last line of the output
    // even when the capture has none there.
    const std::string out = RunCapture(argv, &rc) + "\n";
    EXPECT_EQ(rc, c.exitCode) << out;
    // Each text is searched on its own, so the order between texts is not checked; lines that must
    // follow each other stand in one text, such as a host and its unusable line.
    for (const std::string& text : c.printed) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    for (const std::string& text : c.absent) EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
  }
}

// Without a display the wizard says so on standard error and ends with its own code, the one
// --help lists, not the code of unusable settings.
TEST_F(CommandLineTest, NoDisplayEndsWithItsOwnCode) {
  struct Case {
    const char* name;
    const char* display;  // nullptr: DISPLAY unset
  } cases[] = {{"unset", nullptr}, {"no such display", ":987"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell sets DISPLAY for this one command, as in DISPLAY=:987 before the quoted program
    // path; with nullptr the prefix is empty and the removal in SetUp holds.
    const std::string env = c.display ? std::string("DISPLAY=") + c.display + " " : "";
    int rc = -1;
    // The expected message goes to standard error, so that is joined to the captured output; the
    // single quotes keep a path with blanks in one piece.
    const std::string out = RunCapture({"sh", "-c", env + "'" + program_ + "' 2>&1"}, &rc);
    EXPECT_EQ(rc, kExitNoDisplay) << out;
    EXPECT_NE(out.find("pellanor-launcher: cannot open the display \"" + std::string(c.display ? c.display : "") +
                       "\": the wizard needs an X display"),
              std::string::npos)
        << out;
  }
  // The number is written out here, so a new value of kExitNoDisplay needs the help text and this
  // line changed with it.
  EXPECT_NE(HelpText().find("3 no display"), std::string::npos);
}

// The installer check gives the wizard's verdict on a file, under the folder's settings.
TEST_F(CommandLineTest, TheInstallerCheckGivesTheWizardsVerdict) {
  const std::string signedInstaller = DemoFilesFolder() + "/_launcher_PellanorAutoInstall.exe";
  // Taken from the build, so the valid row follows the launcher's default publisher. The
  // wrong-publisher row relies on this differing from the name ServiceSection writes.
  const std::string publisher = LAUNCHER_DEFAULT_PUBLISHER;
  // Swaps the publisher in the ServiceSection text. The sought words must match that text exactly:
  // if they were missing, find would give npos and replace would throw std::out_of_range.
  auto section = [](const std::string& name, const std::string& anchors = "anchors.pem") {
    std::string text = ServiceSection(kModulus, anchors);
    const std::string given = "Publisher=Trevan Installer";
    return text.replace(text.find(given), given.size(), "Publisher=" + name);
  };
  // Code 0 belongs to the one row whose signature, publisher and anchors all fit. The unsigned
  // file is launcher.ini itself, written just before the run, so that row meets a missing trailer
  // and not a missing file.
  struct Case {
    const char* name;
    std::string file;
    std::string launcherIni;
    int exitCode;
    std::vector<std::string> printed;
  } cases[] = {
      {"signed by the publisher", signedInstaller, section(publisher), 0,
       {"Publisher: " + publisher + "\n", "anchors.pem\n  CN = Pellanor Test CA\n", "Verdict: valid signature",
        "would run this installer"}},
      {"another publisher", signedInstaller, section("Trevan Installer"), 1,
       {"Verdict: wrong publisher", "would refuse this installer"}},
      {"anchors missing", signedInstaller, section(publisher, "nowhere.pem"), 1,
       {"(cannot be read)", "Verdict: unknown CA"}},
      {"not signed", world_.ProgramDir() + "launcher.ini", section(publisher), 1, {"Verdict: no trailer", "would refuse"}},
      {"no such file", world_.ProgramDir() + "nowhere.exe", section(publisher), 1, {"nowhere.exe\n", "would refuse"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.WriteFile(world_.ProgramDir() + "launcher.ini", c.launcherIni);
    int rc = -1;
    const std::string out = RunCapture({program_, "--verify-installer", c.file}, &rc) + "\n";
    EXPECT_EQ(rc, c.exitCode) << out;
    for (const std::string& text : c.printed) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
}

// The git description appears only for a build from a checkout; the version always.
TEST(CommandLine, VersionTextNamesTheProgramAndItsVersion) {
  // rfind from position 0 can match only at the start, so this asks for a prefix and lets more
  // text follow the version.
  EXPECT_EQ(VersionText().rfind(std::string("pellanor-launcher ") + LAUNCHER_VERSION_TEXT, 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
}

// Covers the parser without starting the program. -Embedding and /automation are accepted and
// choose nothing, so --version after -Embedding still counts; of two answers the first wins.
// Options match whole and by case: --Help, -Embed and --check-settings=1 are bad.
// --verify-installer takes the next argument as its file even when that is --help, and standing
// alone it is itself the bad argument.
TEST(CommandLine, ParsedRequests) {
  struct Case {
    std::vector<std::string> args;
    LaunchAction action;
    std::string bad;
  } cases[] = {
      {{}, LaunchAction::RunWizard, ""},
      {{"-Embedding"}, LaunchAction::RunWizard, ""},
      {{"/automation"}, LaunchAction::RunWizard, ""},
      {{"--check-settings"}, LaunchAction::CheckSettings, ""},
      {{"-Embedding", "--version"}, LaunchAction::ShowVersion, ""},
      {{"--help", "--version"}, LaunchAction::ShowHelp, ""},
      {{"--Help"}, LaunchAction::BadArgument, "--Help"},
      {{"-Embed"}, LaunchAction::BadArgument, "-Embed"},
      {{"--version", ""}, LaunchAction::BadArgument, ""},
      {{"--check-settings=1"}, LaunchAction::BadArgument, "--check-settings=1"},
      {{"--verify-installer", "setup.exe"}, LaunchAction::VerifyInstaller, ""},
      {{"--verify-installer", "--help"}, LaunchAction::VerifyInstaller, ""},
      {{"--verify-installer"}, LaunchAction::BadArgument, "--verify-installer"},
  };
  for (const Case& c : cases) {
    LaunchRequest r = ParseLaunchRequest(c.args);
    EXPECT_EQ(r.action, c.action) << (c.args.empty() ? "(none)" : c.args.back());
    // Empty both when nothing is bad and when the bad argument is itself empty, as in the row with
    // --version and ""; the action tells the two apart.
    EXPECT_EQ(r.badArgument, c.bad);
  }
}

}  // namespace
