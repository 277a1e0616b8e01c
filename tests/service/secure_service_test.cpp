// One authentication attempt and the installer download over HTTPS, against the stand-in
// serving TLS: hosts written "https://..." or "Secure=1" in launcher.ini, the servers that
// the switch names reached over TLS too, and a server whose certificate does not name it
// never answering.
#include <gtest/gtest.h>

#include "step_words.h"

#include <filesystem>
#include <memory>
#include <string>

#include "config/account.h"
#include "config/ini_engine.h"
#include "config/settings_keys.h"
#include "platform/http_transport.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "testkit/service_world.h"
#include "testkit/tls_kit.h"

namespace {

TEST(SecureService, WholeAttemptOverHttps) {
  ASSERT_TRUE(TlsKit::Get().Ok());
  struct Case {
    const char* what;
    const char* certificate;
    bool secureKeyWithPlainHosts;  // "Secure=1" and host names without a scheme
    bool answered;
  } cases[] = {
      {"https hosts", "server", false, true},
      {"Secure=1", "server", true, true},
      {"certificate for another name", "wrong-name", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceWorld service;
    const TempWorld& world = service.world;
    world.WriteFile(service.SettingsFolder() + "/client.ini", "[Manager]\r\nDebug=1\r\n");
    ASSERT_TRUE(service.Start(TlsKit::Get().StandinArgs(c.certificate)));
    StandinProcess& standin = *service.standin;
    const std::string launcherIni = world.ProgramDir() + "launcher.ini";
    ASSERT_NE(TempWorld::ReadFile(launcherIni).find("SwitchHost=https://127.0.0.1:"), std::string::npos);
    if (c.secureKeyWithPlainHosts) {
      for (const char* key : {keys::kSwitchHost, keys::kSwitchHostPattern, keys::kLogisticsHost, keys::kUpdateHost})
        ASSERT_TRUE(ini::WriteString(launcherIni, keys::kServiceSection, key, "127.0.0.1"));
      ASSERT_TRUE(ini::WriteString(launcherIni, keys::kServiceSection, keys::kSecure, "1"));
    }
    ScopedHttpsTrust trust(TlsKit::Get().CaPem());

    ServerDirectory dir;
    EXPECT_EQ(dir.Start().ok(), c.answered);
    dir.encodeCredentials = 1;
    Account account = DemoAccount();
    int flags = dir.SwiCheckFlags(&account).accountFlags;
    EXPECT_EQ((flags & ACC_SWITCH_ANSWERED) != 0, c.answered);
    EXPECT_EQ((flags & ACC_KNOWN) != 0, c.answered);
    if (!c.answered) continue;
    // The DRM and update servers came from the switch's replies as plain "host:port".
    EXPECT_EQ(account.drmHost, "127.0.0.1");
    EXPECT_EQ(LoginWord(dir.DrmReqLogin(&account, 0)), -1);
    EXPECT_TRUE(account.flags & ACC_LOGIN_ANSWERED);
    EXPECT_EQ(UpdateWord(dir.GetUpdate("_launcher_PellanorAutoInstall.exe")), 1);
    EXPECT_EQ(TempWorld::ReadFile(world.ProgramDir() + "_launcher_PellanorAutoInstall.exe"), "installer bytes\n");
    // The debug log names each server the way it was reached.
    const std::string log = TempWorld::ReadFile(world.DataHome() + "/pellanor/logs/ManagerDebug.LOG");
    const std::string address = "https://127.0.0.1:" + std::to_string(standin.Port()) + "/";
    EXPECT_NE(log.find("REQUEST:\r\n" + address + "services/swi/SWI-C-CHECKFLAGS.PHP"), std::string::npos) << log;
    EXPECT_NE(log.find("REQUEST:\r\n" + address + "UPD-C-REQFILE/"), std::string::npos) << log;
    EXPECT_EQ(log.find("http://"), std::string::npos) << log;
  }
}

}  // namespace
