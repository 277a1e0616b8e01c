// The protocol requests of one authentication attempt, against the stand-in service.
#include "service/server_directory.h"

#include <gtest/gtest.h>

#include "step_words.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/ini_engine.h"
#include "config/settings_keys.h"
#include "download/digest.h"
#include "download/receive_sink.h"
#include "service/account_flags.h"
#include "testkit/service_world.h"

namespace fs = std::filesystem;

namespace {


class ServerDirectoryTest : public ServiceWorldTest {
 protected:
  void SetUp() override { ASSERT_TRUE(StartService()); }

  std::string ServicesIniText() {
    return TempWorld::ReadFile(world_.DataHome() + "/Pellanor/settings/services.ini");
  }
};

TEST_F(ServerDirectoryTest, KnownLoginWithRightPasswordLogsInAndStoresTheHandedOverAccount) {
  ServerDirectory dir;
  EXPECT_TRUE(dir.Start().ok());
  dir.encodeCredentials = 1;
  EXPECT_EQ(dir.updateClient.port, standin_->Port());  // the identity reply named the update server

  Account account = DemoAccount();
  int flags = dir.SwiCheckFlags(&account).accountFlags;
  EXPECT_TRUE(flags & ACC_KNOWN);
  EXPECT_TRUE(flags & ACC_SWITCH_ANSWERED);
  EXPECT_EQ(account.drmHost, "127.0.0.1");
  EXPECT_EQ(account.drmPort, standin_->Port());
  EXPECT_EQ(account.lastStatusFlags, 0);
  EXPECT_NE(account.lastStatusDate.year, 0);

  EXPECT_EQ(LoginWord(dir.DrmReqLogin(&account, 0)), -1);
  EXPECT_TRUE(account.flags & ACC_LOGIN_ANSWERED);
  EXPECT_TRUE(account.flags & ACC_LOGIN_READ);
  std::string services = ServicesIniText();
  EXPECT_NE(services.find("Login=lecteur@trevan.example"), std::string::npos) << services;
  EXPECT_NE(services.find("PasswordLen=1"), std::string::npos);
  EXPECT_EQ(services.find(kDemoPassword), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat((world_.DataHome() + "/Pellanor/settings/services.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The service received the credentials sealed, and they open to the expected texts.
  std::string md5 = BufferDigest(kDemoPassword, strlen(kDemoPassword));
  bool sawCheck = false, sawLogin = false, sawAck = false;
  for (const auto& r : standin_->RequestFields()) {
    ASSERT_GE(r.size(), 3u);
    if (r[1].find("SWI-C-CHECKFLAGS") != std::string::npos) {
      sawCheck = true;
      EXPECT_EQ(r[2], "u/BSHOPID:2/login:demo%40trevan.example;pwd:" + md5);
    } else if (r[1].find("DRM-C-REQLOGIN") != std::string::npos) {
      sawLogin = true;
      EXPECT_EQ(r[2].rfind("u/BSHOPID:2/login:demo%40trevan.example;pwd:" + md5 + "/", 0), 0u) << r[2];
      EXPECT_NE(r[2].find("/1.0/AUTO:0"), std::string::npos) << r[2];
    } else if (r[1].find("DRM-C-ACKACCOUNT") != std::string::npos) {
      sawAck = true;
      EXPECT_EQ(r[2].rfind("BSHOPID:7/login:lecteur@trevan.example;pwd:", 0), 0u) << r[2];
    }
    EXPECT_EQ(r[1].find(kDemoPassword), std::string::npos);
  }
  EXPECT_TRUE(sawCheck && sawLogin && sawAck);
}

TEST_F(ServerDirectoryTest, ACheckFlagsReplyWithoutLengthIsNotReadFromTheIdentityReplyBeforeIt) {
  // The identity reply says "OK"; the check-flags reply that follows carries "OK" too, but
  // without a Content-Length, so no body of its own: it must not count as a known login.
  ResponderProcess responder(
      "@connection 0\nHTTP/1.1 200 OK\n@body\nOK\nCODE: ZRN1\n"
      "@connection *\nHTTP/1.1 200 OK\n\nOK\nDRMSERVER: 127.0.0.1:1\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  ini::WriteString(world_.ProgramDir() + "settings/client.ini", keys::kTestServerSection, keys::kSwiServer,
                   responder.HostPort());
  ServerDirectory dir;
  EXPECT_TRUE(dir.Start().ok());
  EXPECT_EQ(dir.defaultEntry.sectionName, "ZRN1");
  Account account = DemoAccount();
  int flags = dir.SwiCheckFlags(&account).accountFlags;
  EXPECT_EQ(responder.Requests().size(), 2u);
  EXPECT_FALSE(flags & ACC_KNOWN);
  EXPECT_TRUE(flags & ACC_SWITCH_ANSWERED);
  EXPECT_EQ(account.drmHost, "");
  EXPECT_EQ(dir.switchClient.FirstLine(), nullptr);
}

// The service hands the same account over at every login, once with its login and shop
// name in other letter case: it is stored once, updated in place, and the count stays.
TEST_F(ServerDirectoryTest, AnAccountHandedOverAgainIsStoredOnce) {
  const std::string accounts = world_.Root() + "/accounts.txt";
  world_.WriteFile(accounts,
                   "demo@trevan.example;Trevan2026!;2;4242;7,Librairie Trevan,lecteur@trevan.example,"
                   "0123456789abcdef0123456789abcdef\n"
                   "autre@trevan.example;Autre2026!;2;4343;7,LIBRAIRIE TREVAN,LECTEUR@Trevan.Example,"
                   "fedcba9876543210fedcba9876543210\n");
  ASSERT_TRUE(StartService({"--accounts", accounts}));

  struct Step {
    const char* login;
    const char* password;
    const char* storedLogin;
    const char* storedShop;
    const char* storedPassword;
  } steps[] = {
      {kDemoLogin, kDemoPassword, "lecteur@trevan.example", "Librairie Trevan", "0123456789abcdef0123456789abcdef"},
      {kDemoLogin, kDemoPassword, "lecteur@trevan.example", "Librairie Trevan", "0123456789abcdef0123456789abcdef"},
      // A settings value that changes only in letter case is not rewritten.
      {"autre@trevan.example", "Autre2026!", "lecteur@trevan.example", "Librairie Trevan",
       "fedcba9876543210fedcba9876543210"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.login);
    ServerDirectory dir;
    ASSERT_TRUE(dir.Start().ok());
    dir.encodeCredentials = 1;
    Account account = DemoAccount(s.login, s.password);
    ASSERT_TRUE(dir.SwiCheckFlags(&account).accountFlags & ACC_KNOWN);
    ASSERT_TRUE(standin_->ClearRequests());
    ASSERT_EQ(LoginWord(dir.DrmReqLogin(&account, 0)), -1);
    // Stored, so acknowledged: the service does not offer it again.
    int acks = 0;
    for (const auto& r : standin_->RequestFields()) acks += r.size() > 1 && r[1].find("DRM-C-ACKACCOUNT") != std::string::npos;
    EXPECT_EQ(acks, 1);
    const std::string services = ServicesIniText();
    EXPECT_NE(services.find("[ZRN1]\r\n"), std::string::npos) << services;
    EXPECT_NE(services.find("\r\nAccounts=1\r\n"), std::string::npos) << services;
    EXPECT_EQ(services.find("[ZRN1.2]"), std::string::npos) << services;
    size_t logins = 0;
    for (size_t at = 0; (at = services.find("Login=", at)) != std::string::npos; ++at) ++logins;
    EXPECT_EQ(logins, 1u) << services;
    const std::string section = "[ZRN1.1]\r\nLogin=" + std::string(s.storedLogin) + "\r\nPassword=" +
                                s.storedPassword + "\r\nPasswordLen=1\r\n";
    EXPECT_NE(services.find(section), std::string::npos) << services;
    EXPECT_NE(services.find("\r\nBShop=" + std::string(s.storedShop) + "\r\nBShopID=7\r\n"), std::string::npos)
        << services;
  }
}

TEST_F(ServerDirectoryTest, UnknownLoginAndWrongPasswordAreRefused) {
  ServerDirectory dir;
  dir.Start();
  dir.encodeCredentials = 1;
  Account unknown = DemoAccount("nobody@trevan.example", kDemoPassword);
  int flags = dir.SwiCheckFlags(&unknown).accountFlags;
  EXPECT_FALSE(flags & ACC_KNOWN);
  EXPECT_EQ(unknown.lastStatusFlags, kLastStatusNotRecognised);

  Account wrong = DemoAccount(kDemoLogin, "not the password");
  EXPECT_TRUE(dir.SwiCheckFlags(&wrong).accountFlags & ACC_KNOWN);
  EXPECT_EQ(LoginWord(dir.DrmReqLogin(&wrong, 0)), 0);
  EXPECT_FALSE(wrong.flags & ACC_LOGIN_ANSWERED);
  EXPECT_EQ(ServicesIniText(), "");
  EXPECT_EQ(LoginWord(dir.DrmReqLogin(nullptr, 0)), 0);
}

TEST_F(ServerDirectoryTest, GetUpdateReceivesTheInstallerIntoTheApplicationFolder) {
  ServerDirectory dir;
  dir.Start();
  dir.encodeCredentials = 1;
  EXPECT_EQ(UpdateWord(dir.GetUpdate("_launcher_PellanorAutoInstall.exe")), 1);
  EXPECT_EQ(TempWorld::ReadFile(world_.ProgramDir() + "_launcher_PellanorAutoInstall.exe"), "installer bytes\n");
  EXPECT_EQ(UpdateWord(dir.GetUpdate("missing.exe")), 0);
  EXPECT_FALSE(TempWorld::Exists(world_.ProgramDir() + "missing.exe"));
}

// The wizard names its run folder: the application folder is never swapped for it, so
// nothing received meanwhile (nor after a failure) lands anywhere else.
TEST_F(ServerDirectoryTest, GetUpdateReceivesIntoTheGivenFolderAndLeavesTheApplicationFolderAlone) {
  struct RootWatch : ReceiveSink {
    std::vector<std::string> roots;
    bool Begin(long long) override { roots.push_back(Layout().AppRoot); return true; }
    bool Take(const void*, size_t) override { roots.push_back(Layout().AppRoot); return true; }
  };
  const std::string root = Layout().AppRoot;
  const std::string run = world_.DataHome() + "/_plntmp/1234/";
  fs::create_directories(run);
  struct Case { const char* name; int result; };
  for (const Case& c : {Case{"_launcher_PellanorAutoInstall.exe", 1}, Case{"missing.exe", 0}}) {
    ServerDirectory dir;
    dir.Start();
    dir.encodeCredentials = 1;
    RootWatch watch;
    EXPECT_EQ(UpdateWord(dir.GetUpdate(c.name, &watch, run.c_str())), c.result) << c.name;
    EXPECT_EQ(Layout().AppRoot, root) << c.name;
    for (const std::string& seen : watch.roots) EXPECT_EQ(seen, root) << c.name;
    EXPECT_EQ(TempWorld::Exists(run + c.name), c.result == 1) << c.name;
    EXPECT_FALSE(TempWorld::Exists(root + c.name)) << c.name;
  }
  EXPECT_EQ(TempWorld::ReadFile(run + "_launcher_PellanorAutoInstall.exe"), "installer bytes\n");
}

TEST_F(ServerDirectoryTest, NoSwitchAnswerLeavesTheLoginUnrecognised) {
  standin_->Stop();  // nothing listens any more: every attempt ends without status
  ServerDirectory dir;
  EXPECT_FALSE(dir.Start().ok());
  Account account = DemoAccount();
  int flags = dir.SwiCheckFlags(&account).accountFlags;
  EXPECT_FALSE(flags & ACC_KNOWN);
  EXPECT_FALSE(flags & ACC_SWITCH_ANSWERED);
}

// The port falls back to 80 when nothing follows the host or the colon, but an explicit 0 stays 0.
// Blanks around both parts are dropped, so " h : 81 " gives "h" and 81.
TEST(ServerDirectorySplit, HostPortValues) {
  struct Case {
    const char* value;
    const char* host;
    int port;
  } cases[] = {{"drm.example:8080", "drm.example", 8080}, {"drm.example", "drm.example", 80},
               {"drm.example:", "drm.example", 80},       {"drm.example:0", "drm.example", 0},
               {" h : 81 ", "h", 81}};
  for (const Case& c : cases) {
    std::string host;
    // -1 is not an expected port, so a call that left the port unset would show.
    int port = -1;
    SplitHostPort(c.value, &host, &port);
    EXPECT_EQ(host, c.host) << c.value;
    EXPECT_EQ(port, c.port) << c.value;
  }
}

}  // namespace
