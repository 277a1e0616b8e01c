// A shop's build values are checked when the build is configured: each bad value stops
// cmake with a message naming the variable and what is wrong, before anything is built.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testkit/launcher_run.h"
#include "testkit/temp_world.h"

namespace {

// Runs cmake with good and bad shop values and judges the outcome by the exit code and the printed
// message. Each test puts the files it needs into a temporary folder and hands its arguments to
// Cmake, which returns the output already flattened, so that an expected message can be searched
// for as one unbroken string. Two tests run the check script alone; the last one configures the
// whole project.
const std::string kCheckScript = LAUNCHER_SOURCE_DIR "/cmake/shop_settings.cmake";
// 256 digits. The leading C sets the top bit, so the number has the full 1024 bits, and the final
// 1 makes it odd. Two of the bad keys below each break one of these: a final 2 makes it even, and
// a leading 7 (binary 0111) leaves only 1023 bits.
const std::string kGoodKey = "C" + std::string(254, '0') + "1";

// The output with every run of blanks and line ends made one blank: cmake wraps messages.
std::string Flattened(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    // Drops a blank at the very start or after another blank, so a message wrapped between two
    // words reads as if it stood on one line. A run of blanks at the end still leaves one.
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// Runs cmake with the arguments (output of both streams); its exit code in *rc.
std::string Cmake(const std::vector<std::string>& args, int* rc) {
  std::string command = "cmake";
  // The single quotes make the shell pass each argument on unchanged, including the double quote
  // of the "quote in a host" case. An argument must therefore hold no single quote itself.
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
  const std::string anchorsThenBroken =
      File("two.pem", TempWorld::ReadFile(ca) + TempWorld::ReadFile(broken));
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
       "LAUNCHER_TRUST_ANCHORS: certificate 1 of 1 does not parse"},
      {"broken second certificate", {"LAUNCHER_TRUST_ANCHORS=" + anchorsThenBroken},
       "LAUNCHER_TRUST_ANCHORS: certificate 2 of 2 does not parse"},
      {"unknown column", {"LAUNCHER_LOCALISATION_COLUMN=Nowhere"},
       "LAUNCHER_LOCALISATION_COLUMN: \"Nowhere\" is not a shop column of resources/PellanorLauncher.csv; its "
       "columns are: en, fr, Aldwyn, Brisach, Trevan, Corvel, Dunmore, Esterel, Fenwick, Galmor, Harrow, Isenne, "
       "Jorvik, Kelmar, Lindor, Morvan, Norrel. To add one, add the name at the end of the table's first line"},
      {"comment column", {"LAUNCHER_LOCALISATION_COLUMN=Commentaire"}, "is not a shop column"},
      {"empty publisher", {"LAUNCHER_PUBLISHER="}, "LAUNCHER_PUBLISHER: must not be empty"},
      {"quote in a host", {"LAUNCHER_UPDATE_HOST=a\"b"}, "LAUNCHER_UPDATE_HOST: \"a\"b\" is not a host: write host, host:port or https://host[:port]"},
      {"plain host with a port", {"LAUNCHER_SWITCH_HOST=127.0.0.1:50283"}, ""},
      {"https host with a port", {"LAUNCHER_SWITCH_HOST=https://switch.galmor.example:8443"}, ""},
      {"blank in a host", {"LAUNCHER_SWITCH_HOST=switch galmor"}, "LAUNCHER_SWITCH_HOST: \"switch galmor\" is not a host"},
      {"plain http written out", {"LAUNCHER_UPDATE_HOST=http://update.x"},
       "LAUNCHER_UPDATE_HOST: \"http://update.x\": plain HTTP is the default, so write the host without http:// (update.x)"},
      {"port out of range", {"LAUNCHER_LOGISTICS_HOST=log.x:65536"}, "LAUNCHER_LOGISTICS_HOST: \"log.x:65536\": the port must be 1 to 65535"},
      {"port zero", {"LAUNCHER_LOGISTICS_HOST=log.x:0"}, "the port must be 1 to 65535"},
      {"dot at the start", {"LAUNCHER_LOGISTICS_HOST=.log.x"}, "is not a host name"},
      {"pattern without a number", {"LAUNCHER_SWITCH_HOST_PATTERN=switch.x"},
       "LAUNCHER_SWITCH_HOST_PATTERN: \"switch.x\" must hold exactly one %d (the switch host's number, as in switch%d.example.com), found 0"},
      {"pattern with two numbers", {"LAUNCHER_SWITCH_HOST_PATTERN=s%d%d.x"}, "must hold exactly one %d", },
      {"pattern not a host", {"LAUNCHER_SWITCH_HOST_PATTERN=s%d x"}, "LAUNCHER_SWITCH_HOST_PATTERN: with %d as 1: \"s1 x\" is not a host"},
      {"login secrets", {"LAUNCHER_LOGIN_KEY=0123456789abcdef", "LAUNCHER_LOGIN_IV=fedcba9876543210"}, ""},
      {"short login key", {"LAUNCHER_LOGIN_KEY=0123456789", "LAUNCHER_LOGIN_IV=fedcba9876543210"},
       "LAUNCHER_LOGIN_KEY: must be 16 characters (AES-128), got 10"},
      {"login key without its vector", {"LAUNCHER_LOGIN_KEY=0123456789abcdef"},
       "LAUNCHER_LOGIN_IV: is empty while LAUNCHER_LOGIN_KEY is set: give both or neither"},
      {"login vector with a separator", {"LAUNCHER_LOGIN_KEY=0123456789abcdef", "LAUNCHER_LOGIN_IV=fedcba98;6543210"},
       "LAUNCHER_LOGIN_IV: must hold no line end"},
      {"bad shop name", {"LAUNCHER_SHOP_NAME=Galmor Books"}, "LAUNCHER_SHOP_NAME: \"Galmor Books\" must be small letters"},
      {"missing profile", {"LAUNCHER_SHOP=" + world_.Root() + "/nowhere.cmake"}, "LAUNCHER_SHOP: names no shop profile"},
      {"package that cannot log in", {"LAUNCHER_PACKAGE_BUILD=ON"},
       "The package could not log in: LAUNCHER_PUBLIC_KEY (the service's key) and LAUNCHER_TRUST_ANCHORS (the installer's CA) not set"},
      {"developer package on purpose", {"LAUNCHER_PACKAGE_BUILD=ON", "LAUNCHER_DEVELOPER_PACKAGE=ON"}, ""},
      {"package with key and anchors", {"LAUNCHER_PACKAGE_BUILD=ON", "LAUNCHER_PUBLIC_KEY=" + kGoodKey,
                                        "LAUNCHER_TRUST_ANCHORS=" + ca}, ""},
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
  // A copy of a good certificate, so that its permissions are the only thing wrong with it.
  const std::string locked = File("locked.pem", TempWorld::ReadFile(DemoCaCertificate()));
  chmod(locked.c_str(), 0);
  int rc = -1;
  const std::string out = Cmake({"-DLAUNCHER_TRUST_ANCHORS=" + locked, "-P", kCheckScript}, &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("LAUNCHER_TRUST_ANCHORS: cannot be read: " + locked), std::string::npos) << out;
}

// Each certificate of the anchor file is listed with its subject when the values are checked.
TEST_F(ShopSettingsTest, EachAnchorSubjectIsListed) {
  const std::string ca = DemoCaCertificate();
  const std::string two = File("two.pem", TempWorld::ReadFile(ca) + TempWorld::ReadFile(ca));
  int rc = -1;
  const std::string out = Cmake({"-DLAUNCHER_TRUST_ANCHORS=" + two, "-P", kCheckScript}, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("LAUNCHER_TRUST_ANCHORS: certificate 1 of 2: CN=Pellanor Test CA"), std::string::npos) << out;
  EXPECT_NE(out.find("LAUNCHER_TRUST_ANCHORS: certificate 2 of 2: CN=Pellanor Test CA"), std::string::npos) << out;
}

// The header a build compiles holds every value as it was written (blanks, quotes,
// backslashes) and the anchors' certificates whole; a program compiled with it prints them.
TEST_F(ShopSettingsTest, ValuesAndCompiledInAnchorsReachTheProgramAsWritten) {
  const std::string ca = DemoCaCertificate();
  const std::string two = File("two.pem", "a comment line\n" + TempWorld::ReadFile(ca) + TempWorld::ReadFile(ca));
  const std::string publisher = "Galmor \"Books\" C:\\Signing  Ltd";
  const std::string header = world_.Root() + "/build_config.h";
  int rc = -1;
  std::string out = Cmake({"-DLAUNCHER_PUBLISHER=" + publisher, "-DLAUNCHER_TRUST_ANCHORS=" + two,
                           "-DSHOP_CONFIG_OUTPUT=" + header, "-P", kCheckScript}, &rc);
  ASSERT_EQ(rc, 0) << out;
  const std::string program = File("print.cpp",
                                   "#include <cstdio>\n#include \"build_config.h\"\n"
                                   "int main() { std::fputs(LAUNCHER_DEFAULT_PUBLISHER, stdout); std::fputs(\"|\", stdout);\n"
                                   "  std::fputs(LAUNCHER_BUILTIN_TRUST_ANCHORS, stdout); return 0; }\n");
  std::vector<std::string> compile = {"c++", "-std=c++17", "-Wall", "-Werror", "-I", world_.Root(), program,
                                      "-o", world_.Root() + "/print"};
  out = RunCapture(compile, &rc, 120000);
  ASSERT_EQ(rc, 0) << out;
  out = RunCapture({world_.Root() + "/print"}, &rc);
  ASSERT_EQ(rc, 0);
  std::string pem = TempWorld::ReadFile(ca);
  if (pem.back() != '\n') pem += '\n';
  pem += pem;
  pem.pop_back();  // the capture drops the last line end
  EXPECT_EQ(publisher + "|" + pem, out);
}

// The project's own configure runs the same checks, before it looks for any library.
TEST_F(ShopSettingsTest, ConfiguringTheProjectStopsOnABadKey) {
  int rc = -1;
  const std::string out =
      Cmake({"-S", LAUNCHER_SOURCE_DIR, "-B", world_.Root() + "/build", "-DLAUNCHER_PUBLIC_KEY=1234"}, &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("LAUNCHER_PUBLIC_KEY: must be 256 hexadecimal digits"), std::string::npos) << out;
  // cmake prints this line when configuring has succeeded, so its absence shows that the bad key
  // ended the run.
  EXPECT_EQ(out.find("Configuring done"), std::string::npos) << out;
}

}  // namespace
