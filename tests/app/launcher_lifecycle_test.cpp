// The dialog's construction and destruction, the application's clean-up at exit, and the
// automation proxy's hold on the dialog.
#include "testkit/dialog_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "app/launcher2_dlg_auto_proxy.h"
#include "app/run_temp_folder.h"
#include "platform/sealed_program.h"


namespace {

// Follows the launcher dialog from construction to exit. Building a TestDialog sets its run
// folder, installer path and defaults; destroying it deletes the installer and ends a child
// process it started, while the application's ExitInstance removes the whole temporary tree. An
// automation proxy and the dialog point at each other, and whichever goes first clears the other's
// pointer. The tests share the world in env and the one object behind TheApp(), so a main window
// set there must be unset before its dialog dies.
class LauncherLifecycleTest : public DialogTest {};

TEST_F(LauncherLifecycleTest, ConstructorPreparesTheRun) {
  // A run that was killed left its folder behind: the next start removes it.
  env->world.WriteFile(env->world.DataHome() + "/_plntmp/100/_launcher_PellanorAutoInstall.exe", "killed run");
  long long before = std::time(nullptr);
  TestDialog d;
  long long after = std::time(nullptr);
  const std::string root = env->world.DataHome() + "/_plntmp/";
  ASSERT_EQ(0u, d.TempFolder().find(root));
  long long second = std::stoll(d.TempFolder().substr(root.size()));
  EXPECT_GE(second, before);
  EXPECT_LE(second, after);
  EXPECT_EQ('/', d.TempFolder().back());
  EXPECT_TRUE(TempWorld::Exists(d.TempFolder()));
  EXPECT_EQ("_launcher_PellanorAutoInstall.exe", d.InstallerName());
  EXPECT_EQ(d.TempFolder() + d.InstallerName(), d.InstallerPath());
  EXPECT_EQ("pln", d.AuthMode());
  EXPECT_EQ(2, d.ShopId());
  EXPECT_EQ(1, d.Installer().DocIndex());
  EXPECT_EQ(0, d.Page());
  EXPECT_EQ(env->world.ProgramDir() + "launcher.ini", d.LauncherIni().BasePath());
  EXPECT_FALSE(TempWorld::Exists(env->world.DataHome() + "/_plntmp/100"));
}

TEST_F(LauncherLifecycleTest, LauncherIniFeedsTheFormRequest) {
  env->world.WriteFile(env->world.ProgramDir() + "launcher.ini",
                       "[Launcher]\r\nshopId=17\r\nproductId=-4x\r\nlogCode=PROMO 1\r\n");
  TestDialog d(WizardFlow{true, false});
  ASSERT_TRUE(d.Create());
  d.OnOK();  // Home -> form page
  d.CheckItem(IDC_RADIO_IDENT, true);
  d.OnRadioIdent();
  d.SetItemText(IDC_EDIT_LASTNAME, "A");
  d.SetItemText(IDC_EDIT_FIRSTNAME, "B");
  d.SetItemText(IDC_EDIT_MAIL, "c@d.fr");
  d.OnOK();
  EXPECT_EQ(1, d.formRequests);
  EXPECT_EQ(17, d.FormShopId());
  EXPECT_EQ(-4, d.FormProductId());
  EXPECT_EQ("PROMO 1", d.FormLogCode());
}

TEST_F(LauncherLifecycleTest, DestructionDeletesTheInstallerAndExitRemovesTheTree) {
  std::string folder, installer;
  {
    TestDialog d;
    folder = d.TempFolder();
    installer = d.InstallerPath();
    env->world.WriteFile(installer, "installer");
  }
  EXPECT_FALSE(TempWorld::Exists(installer));
  // An earlier run's leftovers go at exit too.
  env->world.WriteFile(env->world.DataHome() + "/_plntmp/12/_launcher_PellanorAutoInstall.exe", "old");
  TheApp().ExitInstance();
  EXPECT_FALSE(TempWorld::Exists(folder));
  EXPECT_FALSE(TempWorld::Exists(env->world.DataHome() + "/_plntmp"));
}

TEST_F(LauncherLifecycleTest, ClosingTheWizardEndsARunningInstaller) {
  int source = open("/bin/sleep", O_RDONLY | O_CLOEXEC);
  if (source < 0) GTEST_SKIP() << "no /bin/sleep to start";
  SealedProgram program;
  std::string error;
  ASSERT_TRUE(program.CopyFrom(source, 64 << 20, &error)) << error;
  close(source);
  ASSERT_TRUE(program.Seal(&error)) << error;
  int pid = 0;
  {
    TestDialog d;
    ASSERT_TRUE(d.Installer().Process().Start(program, {"sleep", "60"}, d.TempFolder(), &error)) << error;
    pid = d.Installer().Process().Pid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(0, kill(pid, 0));
  }
  // Ended and reaped: the pid names no process of ours any more.
  EXPECT_NE(0, kill(pid, 0));
}

TEST_F(LauncherLifecycleTest, AutomationProxyHidesInsteadOfClosing) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  TheApp().m_pMainWnd = &d;
  int locks = TheApp().LockCount();
  CLauncher2DlgAutoProxy* proxy = CreateAutoProxy();
  EXPECT_EQ(&d, proxy->m_pDialog);
  EXPECT_EQ(proxy, d.AutoProxy());
  EXPECT_EQ(locks + 1, TheApp().LockCount());

  struct Close {
    const char* name;
    std::function<void()> run;
  } closes[] = {{"cancel", [&] { d.OnCancel(); }}, {"close request", [&] { d.OnClose(); }},
                {"Enter on the last page", [&] { d.GoToPage(5); }}};
  for (const Close& c : closes) {
    SCOPED_TRACE(c.name);
    d.ShowDialog();
    c.run();
    EXPECT_FALSE(d.Ended());
    EXPECT_FALSE(d.Window()->shown());
  }

  delete proxy;
  EXPECT_EQ(nullptr, d.AutoProxy());
  EXPECT_EQ(locks, TheApp().LockCount());
  d.OnCancel();
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(IDCANCEL, d.Result());
  TheApp().m_pMainWnd = nullptr;
}

TEST_F(LauncherLifecycleTest, ProxyOutlivingTheDialogIsDetached) {
  CLauncher2DlgAutoProxy* proxy = nullptr;
  {
    TestDialog d;
    TheApp().m_pMainWnd = &d;
    proxy = CreateAutoProxy();
    // The proxy keeps its own pointer, so only the dialog's destruction can clear that one.
    TheApp().m_pMainWnd = nullptr;
  }
  EXPECT_EQ(nullptr, proxy->m_pDialog);
  delete proxy;
}

TEST(LauncherAppTest, AutomationSwitches) {
  // A switch needs its leading dash or slash and the full word, in upper or lower case, and may
  // follow other arguments.
  struct Case {
    std::vector<const char*> args;
    bool embedded;
  } cases[] = {{{}, false},
               {{"-Embedding"}, true},
               {{"/Automation"}, true},
               {{"-automation"}, true},
               {{"Embedding"}, false},
               {{"-Embed"}, false},
               {{"x", "/EMBEDDING"}, true}};
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("pellanor-launcher")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    // A new object for each case, so an earlier switch cannot carry over.
    CLauncherApp app;
    app.SetCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(c.embedded, app.RunEmbedded()) << (c.args.empty() ? "" : c.args.back());
  }
}

}  // namespace
