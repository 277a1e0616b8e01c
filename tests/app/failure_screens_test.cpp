// Every screen a failed attempt leaves, with the real authentication step against the
// stand-in service: the text, where its red line is drawn (read back from the screen),
// and the page title.
#include "testkit/demo_dialog.h"

#include <FL/Fl_Progress.H>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>


#include "config/folder_layout.h"
#include "platform/proxy_login.h"
#include "testkit/demo_service.h"
#include "testkit/launcher_run.h"
#include "testkit/proxy_server.h"
#include "testkit/screenshot.h"
#include "testkit/standin_process.h"

namespace fs = std::filesystem;

namespace {


bool Red(const Rgb& p) { return p.r > 170 && p.g < 90 && p.b < 90; }

bool Overlaps(const CRect& a, const CRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const CRect& r) {
  std::ostringstream out;
  out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  return out.str();
}

// What the world serves and how launcher.ini is left, for one case.
enum class World {
  Normal,
  NoService,
  NoPublicKey,
  DrmUnreachable,
  NoInstaller,
  UnsignedInstaller,
  SignedNonProgram,
  SwitchError,       // the switch answers 500
  DrmError,          // the DRM server answers 500
  UpdateError,       // the update server answers 503
  ProxyBadGateway,   // the environment's proxy answers 502 itself
  ProxyForbidden,    // the environment's proxy answers 403 itself
  ProxyWrongLogin,   // tinyproxy with Basic, and a wrong login typed for it before
  ProxyNeedsLogin,   // tinyproxy with Basic, no login known for it
};

struct FailureCase {
  const char* name;
  World world;
  const char* login;
  const char* password;
  const char* messageKey;  // the red line
  const char* titleKey;    // the page title
  bool installPage;        // the Install page's failure form, else the login page
};

class FailureScreensTest : public DemoDialogTest {
 protected:
  void TearDown() override {
    unsetenv("http_proxy");
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    ForgetProxyLogins();
    proxy.reset();
    refusing.reset();
    DemoDialogTest::TearDown();
  }

  // Every request goes through the proxy at url (loopback included).
  static void ProxyThrough(const std::string& url) {
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    setenv("http_proxy", url.c_str(), 1);
  }

  // A fresh stand-in serving what the case asks for, launcher.ini rewritten by it.
  void Prepare(World setup) {
    standin.reset();
    proxy.reset();
    refusing.reset();
    ForgetProxyLogins();
    unsetenv("http_proxy");
    fs::remove(files + "/" + kDemoInstaller);
    const std::string served = files + "/" + kDemoInstaller;
    if (setup == World::UnsignedInstaller)
      fs::copy_file(LAUNCHER_BINARY_DIR "/tools/demo_installer/pellanor-demo-installer", served);
    else if (setup == World::SignedNonProgram)
      SignedText(served);
    else if (setup != World::NoInstaller)
      fs::copy_file(DemoFilesFolder() + "/" + kDemoInstaller, served);
    ASSERT_NO_FATAL_FAILURE(StartStandin());
    if (setup == World::NoService) standin->Stop();
    if (setup == World::NoPublicKey) DropSetting("PublicKey=");
    if (setup == World::DrmUnreachable) {
      // The switch knows the login but names a DRM server where nothing listens.
      StandinFault fault;
      fault.endpoint = "swi/SWI-C-CHECKFLAGS.PHP";
      fault.replaceBody = true;
      fault.body = "OK\r\nDRMSERVER: 127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "\r\nUSERID: 1\r\n";
      ASSERT_TRUE(standin->SetFault(fault));
    }
    StandinFault error;
    error.status = 500;
    if (setup == World::SwitchError) error.endpoint = "swi/SWI-C-CHECKFLAGS.PHP";
    if (setup == World::DrmError) error.endpoint = "drm/DRM-C-REQLOGIN.PHP";
    if (setup == World::UpdateError) {
      error.endpoint = "file";
      error.status = 503;
    }
    if (!error.endpoint.empty()) {
      ASSERT_TRUE(standin->SetFault(error));
    }
    if (setup == World::ProxyBadGateway || setup == World::ProxyForbidden) {
      const std::string line = setup == World::ProxyBadGateway ? "HTTP/1.1 502 Bad Gateway" : "HTTP/1.1 403 Forbidden";
      refusing = std::make_unique<ResponderProcess>(line + "\nContent-Type: text/html\n@body\n<html>no</html>\n");
      ASSERT_TRUE(refusing->Ready()) << refusing->Error();
      ProxyThrough("http://" + refusing->HostPort());
    }
    if (setup == World::ProxyWrongLogin || setup == World::ProxyNeedsLogin) {
      proxy = std::make_unique<ProxyServer>(ProxyServer::Kind::TinyproxyBasic, env->world.Root() + "/proxy");
      ASSERT_TRUE(proxy->Ready()) << proxy->Error();
      ProxyThrough(proxy->Url());
      if (setup == World::ProxyWrongLogin) RememberProxyLogin(proxy->HostPort(), ProxyServer::kUser, "not the secret");
    }
  }

  // A text file carrying a valid signature of the publisher: verified, but no program.
  void SignedText(const std::string& out) {
    const std::string text = env->world.Root() + "/notes.txt";
    env->world.WriteFile(text, "not a program\n");
    SignWithDemoCertificate("publisher", text, out);
  }

  void DropSetting(const std::string& prefix) {
    const std::string path = env->world.ProgramDir() + "launcher.ini";
    std::istringstream in(TempWorld::ReadFile(path));
    std::string kept, line;
    while (std::getline(in, line))
      if (line.compare(0, prefix.size(), prefix) != 0) kept += line + "\n";
    env->world.WriteFile(path, kept);
  }

  std::unique_ptr<ProxyServer> proxy;
  std::unique_ptr<ResponderProcess> refusing;
};

const FailureCase kFailures[] = {
    {"no service answers", World::NoService, kDemoLogin, kDemoPassword, "IDS_NOCONNECTION", "IDS_BOLD12", false},
    {"no public key to seal with", World::NoPublicKey, kDemoLogin, kDemoPassword, "IDS_NOCONNECTION", "IDS_BOLD12",
     false},
    {"DRM server unreachable", World::DrmUnreachable, kDemoLogin, kDemoPassword, "IDS_NOCONNECTION", "IDS_BOLD12",
     false},
    {"unknown login", World::Normal, "nobody@trevan.example", kDemoPassword, "IDS_ERROR_LG:PWD", "IDS_BOLD12", false},
    {"wrong password", World::Normal, kDemoLogin, "not the password", "IDS_ERROR_LG:PWD", "IDS_BOLD12", false},
    {"installer download fails", World::NoInstaller, kDemoLogin, kDemoPassword, "IDS_ERROR_DOWNLOAD",
     "IDS_INSTALL_FAILED", true},
    {"installer signature refused", World::UnsignedInstaller, kDemoLogin, kDemoPassword, "IDS_ERROR_SIGNATURE",
     "IDS_INSTALL_FAILED", true},
    {"installer cannot be started", World::SignedNonProgram, kDemoLogin, kDemoPassword, "IDS_ERROR_START",
     "IDS_INSTALL_FAILED", true},
    {"the switch answers 500", World::SwitchError, kDemoLogin, kDemoPassword, "IDS_SERVER_ERROR", "IDS_BOLD12",
     false},
    {"the DRM server answers 500", World::DrmError, kDemoLogin, kDemoPassword, "IDS_SERVER_ERROR", "IDS_BOLD12",
     false},
    {"the update server answers 503", World::UpdateError, kDemoLogin, kDemoPassword, "IDS_SERVER_ERROR",
     "IDS_INSTALL_FAILED", true},
    {"the proxy answers 502", World::ProxyBadGateway, kDemoLogin, kDemoPassword, "IDS_PROXY_REFUSED", "IDS_BOLD12",
     false},
    {"the proxy refuses with 403", World::ProxyForbidden, kDemoLogin, kDemoPassword, "IDS_PROXY_REFUSED",
     "IDS_BOLD12", false},
    {"the proxy refuses the login typed for it", World::ProxyWrongLogin, kDemoLogin, kDemoPassword,
     "IDS_PROXY_LOGIN_REFUSED", "IDS_BOLD12", false},
};

TEST_F(FailureScreensTest, TextTitleAndARedLineClearOfEveryControl) {
  const char* shots = getenv("PELLANOR_TEST_SHOTS");  // a folder to keep the screens in
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    Prepare(c.world);
    CLauncher2Dlg d;
    ASSERT_TRUE(ShowAndPaint(d));
    d.SetItemText(IDC_EDIT_LOGIN, c.login);
    d.SetItemText(IDC_EDIT_PASSWORD, c.password);
    d.OnOK();
    Settle();

    EXPECT_TRUE(d.MessageShown());
    EXPECT_EQ(std::string(Tr(c.messageKey)), d.Message());
    EXPECT_EQ(std::string(Tr(c.titleKey)), d.Title());
    EXPECT_FALSE(d.Installer().Process().IsRunning());
    if (c.installPage) {
      EXPECT_EQ(3, d.Page());  // Previous (and Enter) lead back to the login page
      EXPECT_TRUE(d.Text().empty()) << d.Text();
      EXPECT_FALSE(d.IsItemVisible(IDC_PROGRESS));
      EXPECT_FALSE(d.IsItemVisible(IDC_BTN_END));
      EXPECT_TRUE(d.IsItemVisible(IDC_BTN_PREV));
      EXPECT_TRUE(d.IsItemEnabled(IDC_BTN_PREV));
      EXPECT_EQ(400, d.BodyFont().lfWeight);
      EXPECT_EQ(12, d.BodyFont().lfHeight);
    } else {
      EXPECT_EQ(2, d.Page());
      EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
    }

    // The red pixels, read back from the screen (the close buttons' row left out).
    int wx = 0, wy = 0;
    ASSERT_TRUE(ScreenPosition(fl_xid(d.Window()), &wx, &wy));
    Screenshot shot;
    ASSERT_TRUE(shot.Capture(xvfb->DisplayName().c_str()));
    if (shots) {
      std::string name = c.name;
      std::replace(name.begin(), name.end(), ' ', '-');
      shot.WritePng(std::string(shots) + "/" + name + ".png");
    }
    CRect red(10000, 10000, -1, -1);
    int count = 0;
    for (int y = 40; y < d.Window()->h(); ++y)
      for (int x = 0; x < d.Window()->w(); ++x)
        if (Red(shot.At(wx + x, wy + y))) {
          ++count;
          red = CRect(std::min(red.left, x), std::min(red.top, y), std::max(red.right, x + 1),
                      std::max(red.bottom, y + 1));
        }
    ASSERT_GT(count, 30) << "no red line on the screen";
    const CRect& rect = d.MessageRect();
    EXPECT_TRUE(red.left >= rect.left && red.top >= rect.top && red.right <= rect.right && red.bottom <= rect.bottom)
        << "red pixels in " << Describe(red) << ", message rectangle " << Describe(rect);
    // The last line is there: the red reaches the rectangle's last line.
    EXPECT_GE(red.bottom, rect.bottom - 8) << Describe(red) << " in " << Describe(rect);
    const int controls[] = {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_END,
                            IDC_BTN_CLOSE,  IDC_BTN_MINIMIZE,  IDC_PROGRESS};
    for (int id : controls) {
      if (!d.IsItemVisible(id)) continue;
      EXPECT_FALSE(Overlaps(rect, d.ItemRect(id))) << "control " << id << " at " << Describe(d.ItemRect(id));
      EXPECT_FALSE(Overlaps(red, d.ItemRect(id))) << "control " << id << " at " << Describe(d.ItemRect(id));
    }
    // The title is above the red line, never under it.
    EXPECT_LE(d.TitleRect().top, rect.top);
  }
}

// A proxy that wants a login nobody gave: the login page asks for the proxy's user name and
// password instead, and with them the customer's own login goes through the proxy to the
// Install page; the proxy's login stays in memory only.
TEST_F(FailureScreensTest, TheProxyLoginPageAsksForTheProxysLoginAndTheLoginGoesOn) {
  Prepare(World::ProxyNeedsLogin);
  CLauncher2Dlg d;
  ASSERT_TRUE(ShowAndPaint(d));
  d.SetItemText(IDC_EDIT_LOGIN, kDemoLogin);
  d.SetItemText(IDC_EDIT_PASSWORD, kDemoPassword);
  d.OnOK();
  Settle();
  EXPECT_EQ(standin->RequestCount("SWI-C-CHECKFLAGS"), 0u) << "a request passed the proxy without its login";
  EXPECT_EQ(d.ProxyAsked(), proxy->HostPort());
  EXPECT_EQ(2, d.Page());
  EXPECT_FALSE(d.MessageShown());
  EXPECT_EQ(d.Text(), "Le serveur proxy " + proxy->HostPort() +
                             " demande un identifiant et un mot de passe pour acc\xE9" "der au service.");
  EXPECT_EQ(d.GetItemText(IDC_EDIT_LOGIN), "");
  EXPECT_EQ(d.GetItemText(IDC_EDIT_PASSWORD), "");
  if (const char* shots = getenv("PELLANOR_TEST_SHOTS")) {
    Screenshot shot;
    if (shot.Capture(xvfb->DisplayName().c_str())) shot.WritePng(std::string(shots) + "/proxy-login-page.png");
  }

  // An empty user name is no login: the labels turn red, nothing is sent.
  d.OnOK();
  Settle();
  EXPECT_TRUE(d.FieldError());
  EXPECT_EQ(d.ProxyAsked(), proxy->HostPort());

  d.SetItemText(IDC_EDIT_LOGIN, ProxyServer::kUser);
  d.SetItemText(IDC_EDIT_PASSWORD, ProxyServer::kPassword);
  d.OnOK();
  Settle();
  EXPECT_TRUE(d.ProxyAsked().empty());
  EXPECT_TRUE(d.InstallPageShown()) << d.Message();
  EXPECT_EQ(standin->RequestCount("SWI-C-CHECKFLAGS"), 1u);
  EXPECT_EQ(standin->RequestCount("DRM-C-REQLOGIN"), 1u);
  EXPECT_NE(proxy->Log().find("DRM-C-REQLOGIN"), std::string::npos);
  std::string user, password;
  EXPECT_TRUE(FindProxyLogin(proxy->HostPort(), &user, &password));
  EXPECT_EQ(user, ProxyServer::kUser);
  // The customer's own fields hold the customer's login again.
  EXPECT_EQ(d.GetItemText(IDC_EDIT_LOGIN), kDemoLogin);
  // Nothing of the proxy's login reached a file of the world.
  for (const auto& entry : fs::recursive_directory_iterator(env->world.Root())) {
    if (!entry.is_regular_file() || entry.path().string().find("/proxy/") != std::string::npos) continue;
    EXPECT_EQ(TempWorld::ReadFile(entry.path().string()).find(ProxyServer::kPassword), std::string::npos)
        << entry.path();
  }
}

}  // namespace
