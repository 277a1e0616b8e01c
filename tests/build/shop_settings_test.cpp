// A shop's build values are checked when the build is configured: each bad value stops
// cmake with a message naming the variable and what is wrong, before anything is built.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testkit/launcher_run.h"
#include "testkit/temp_world.h"

namespace {

const std::string kCheckScript = LAUNCHER_SOURCE_DIR "/cmake/shop_settings.cmake";
const std::string kGoodKey = "C" + std::string(254, '0') + "1";

// The output with every run of blanks and line ends made one blank: cmake wraps messages.
std::string Flattened(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// Runs cmake with the arguments (output of both streams); its exit code in *rc.
std::string Cmake(const std::vector<std::string>& args, int* rc) {
  std::string command = "cmake";
  for (const std::string& a : args) command += " '" + a + "'";
  return Flattened(RunCapture({"sh", "-c", command + " 2>&1"}, rc, 60000));
}

class ShopSettingsTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = world_.Root() + "/" + name;
    world_.WriteFile(path, content);
    return path;
  }
  TempWorld world_;
};

TEST_F(ShopSettingsTest, EachBadValueStopsTheCheckWithItsMessage) {
  const std::string ca = DemoCaCertificate();
  const std::string text = File("notes.txt", "no certificate here\n");
  const std::string broken =
      File("broken.pem", "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
  struct Case {
    const char* name;
    std::vector<std::string> defines;
    std::string message;  // empty: the values are usable
  } cases[] = {
      {"defaults", {}, ""},
      {"a shop's good values", {"LAUNCHER_PUBLIC_KEY=" + kGoodKey, "LAUNCHER_TRUST_ANCHORS=" + ca,
                                "LAUNCHER_LOCALISATION_COLUMN=Corvel", "LAUNCHER_HAS_HOME_AND_FORM=ON"}, ""},
      {"short key", {"LAUNCHER_PUBLIC_KEY=1234"},
       "LAUNCHER_PUBLIC_KEY: must be 256 hexadecimal digits (the 1024-bit RSA modulus), got 4 characters"},
      {"long key", {"LAUNCHER_PUBLIC_KEY=" + kGoodKey + "1"}, "LAUNCHER_PUBLIC_KEY: must be 256 hexadecimal digits"},
      {"key not hexadecimal", {"LAUNCHER_PUBLIC_KEY=" + std::string(255, 'g') + "1"},
       "LAUNCHER_PUBLIC_KEY: must be 256 hexadecimal digits (the 1024-bit RSA modulus), found other characters"},
      {"even key", {"LAUNCHER_PUBLIC_KEY=" + kGoodKey.substr(0, 255) + "2"},
       "LAUNCHER_PUBLIC_KEY: is not an RSA modulus"},
      {"key below 1024 bits", {"LAUNCHER_PUBLIC_KEY=7" + kGoodKey.substr(1)}, "LAUNCHER_PUBLIC_KEY: is not an RSA modulus"},
      {"missing anchor file", {"LAUNCHER_TRUST_ANCHORS=" + world_.Root() + "/nowhere.pem"},
       "LAUNCHER_TRUST_ANCHORS: names no file: " + world_.Root() + "/nowhere.pem"},
      // cmake makes a relative file path absolute; the message shows where it looked.
      {"relative anchor file", {"LAUNCHER_TRUST_ANCHORS=nowhere-ca.pem"}, "LAUNCHER_TRUST_ANCHORS: names no file: /"},
      {"anchor folder", {"LAUNCHER_TRUST_ANCHORS=" + world_.Root()}, "LAUNCHER_TRUST_ANCHORS: names a folder"},
      {"no certificate", {"LAUNCHER_TRUST_ANCHORS=" + text}, "LAUNCHER_TRUST_ANCHORS: holds no PEM certificate"},
      {"broken certificate", {"LAUNCHER_TRUST_ANCHORS=" + broken},
       "LAUNCHER_TRUST_ANCHORS: its first certificate does not parse"},
      {"unknown column", {"LAUNCHER_LOCALISATION_COLUMN=Nowhere"},
       "LAUNCHER_LOCALISATION_COLUMN: \"Nowhere\" is not a shop column of resources/PellanorLauncher.csv"},
      {"comment column", {"LAUNCHER_LOCALISATION_COLUMN=Commentaire"}, "is not a shop column"},
      {"empty publisher", {"LAUNCHER_PUBLISHER="}, "LAUNCHER_PUBLISHER: must not be empty"},
      {"quote in a host", {"LAUNCHER_UPDATE_HOST=a\"b"}, "LAUNCHER_UPDATE_HOST: must hold no double quote or backslash"},
      {"access code without the form page", {"LAUNCHER_AUTH_LOGIN_PASSWORD=OFF"},
       "LAUNCHER_AUTH_LOGIN_PASSWORD: OFF (an access code) needs LAUNCHER_HAS_HOME_AND_FORM=ON"},
      {"access code with the form page",
       {"LAUNCHER_AUTH_LOGIN_PASSWORD=OFF", "LAUNCHER_HAS_HOME_AND_FORM=ON"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& d : c.defines) args.push_back("-D" + d);
    args.push_back("-P");
    args.push_back(kCheckScript);
    int rc = -1;
    const std::string out = Cmake(args, &rc);
    if (c.message.empty()) {
      EXPECT_EQ(rc, 0) << out;
      EXPECT_NE(out.find("Shop settings usable"), std::string::npos) << out;
    } else {
      EXPECT_NE(rc, 0) << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
  }
}

TEST_F(ShopSettingsTest, AnUnreadableAnchorFileIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string locked = File("locked.pem", TempWorld::ReadFile(DemoCaCertificate()));
  chmod(locked.c_str(), 0);
  int rc = -1;
  const std::string out = Cmake({"-DLAUNCHER_TRUST_ANCHORS=" + locked, "-P", kCheckScript}, &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("LAUNCHER_TRUST_ANCHORS: cannot be read: " + locked), std::string::npos) << out;
}

// The project's own configure runs the same checks, before it looks for any library.
TEST_F(ShopSettingsTest, ConfiguringTheProjectStopsOnABadKey) {
  int rc = -1;
  const std::string out =
      Cmake({"-S", LAUNCHER_SOURCE_DIR, "-B", world_.Root() + "/build", "-DLAUNCHER_PUBLIC_KEY=1234"}, &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("LAUNCHER_PUBLIC_KEY: must be 256 hexadecimal digits"), std::string::npos) << out;
  EXPECT_EQ(out.find("Configuring done"), std::string::npos) << out;
}

}  // namespace
