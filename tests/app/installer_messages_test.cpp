// The installer's messages and what each does to the Install page.
#include "testkit/dialog_harness.h"

#include <FL/Fl_Progress.H>
#include <poll.h>

#include <filesystem>

#include "app/format_text.h"
#include "platform/named_messages.h"
#include "platform/sealed_program.h"

namespace {

// A message carries a name and two numbers. The numbers default to 0, so the rows for messages
// without figures give only the name. For downloads they are the bytes received and the total; for
// an announcement the first is the document count.
struct Message {
  const char* name;
  long p1 = 0;
  long p2 = 0;
};

// Each retry adds " ." to the text, so two retries give the translated text followed by " . .".
std::string Dots(const char* key, int n) {
  std::string s = Tr(key);
  for (int i = 0; i < n; ++i) s += " .";
  return s;
}

// One row of the table: the messages sent in order to a fresh Install page, then the state
// expected after the last one. The title is a function, so its text is looked up when the row is
// checked, not when the table is built.
struct MessageCase {
  const char* name;
  std::vector<Message> messages;
  std::function<std::string()> title;  // expected title
  int progress;                        // expected position; -1: not checked
  // Number of the current document, counted from 1; it is 1 even before any document is announced.
  int docIndex;
  // The value of m_nPage: 4 while installing, 3 once the wizard has to let the customer go back.
  int page;
  bool endEnabled;
  bool prevEnabled;
  bool progressVisible;
  // The give-up flag of the shared install progress. While it is set, a finished message changes
  // neither the title nor the buttons; a new announcement clears it.
  bool abandoned;
};

// A percentage lower than the last one starts the next document: 50, 100, 10, 90, 20 falls twice,
// which ends on document 3 at 20 %. A repeated percentage is skipped, so in the 1 of 4 row the
// retry text put up in between stays. Received counts are unsigned: -1 of 0x7FFFFFFF reads as 200
// % in the title, while the bar stops at 100. A count of -2 is likewise large, hence the plural
// "s", though the text still prints -2.
const std::vector<MessageCase>& Cases() {
  static const std::vector<MessageCase> cases = {
      {"installing shows the Install page", {{"dim-installingpellanor"}}, [] { return std::string(Tr("IDS_BOLD4")); },
       0, 1, 4, false, false, true, false},
      {"installer progress", {{"dim-updatedownload", 50, 200}}, [] { return FormatText(Tr("IDS_RECUPDDL"), 25); }, 25,
       1, 4, false, false, true, false},
      {"same percentage twice changes nothing",
       {{"dim-updatedownload", 1, 4}, {"dim-reqdocretry"}, {"dim-updatedownload", 1, 4}},
       [] { return Dots("IDS_REQDOCRETRY", 1); }, 25, 1, 4, false, false, true, false},
      {"a total of 0 changes nothing", {{"dim-updatedownload", 10, 0}}, [] { return std::string(Tr("IDS_BOLD4")); }, 0,
       1, 4, false, false, true, false},
      {"percentage truncated toward zero", {{"dim-updatedownload", 2, 3}},
       [] { return FormatText(Tr("IDS_RECUPDDL"), 66); }, 66, 1, 4, false, false, true, false},
      {"received is unsigned", {{"dim-updatedownload", -1, 0x7FFFFFFF}},
       [] { return FormatText(Tr("IDS_RECUPDDL"), 200); }, 100, 1, 4, false, false, true, false},
      {"installed resets the bar", {{"dim-updatedownload", 3, 4}, {"dim-pellanorinstalled"}},
       [] { return FormatText(Tr("IDS_RECUPDDL"), 75); }, 0, 1, 4, false, false, true, false},
      {"three documents announced", {{"dim-gettingdocuments", 3}},
       [] { return FormatText(Tr("IDS_RECDOCBEG"), 3, "s"); }, 0, 1, 4, false, false, true, false},
      {"one document announced", {{"dim-gettingdocuments", 1}}, [] { return FormatText(Tr("IDS_RECDOCBEG"), 1, ""); },
       0, 1, 4, false, false, true, false},
      {"a negative count is large when unsigned", {{"dim-gettingdocuments", -2}},
       [] { return FormatText(Tr("IDS_RECDOCBEG"), -2, "s"); }, 0, 1, 4, false, false, true, false},
      {"documents follow each other",
       {{"dim-gettingdocuments", 3},
        {"dim-documentdownload", 50, 100},
        {"dim-documentdownload", 100, 100},
        {"dim-documentdownload", 10, 100},
        {"dim-documentdownload", 90, 100},
        {"dim-documentdownload", 20, 100}},
       [] { return FormatText(Tr("IDS_RECDOCDL_PLURAL"), 3, 3, 20); }, 20, 3, 4, false, false, true, false},
      {"single document text when one is announced",
       {{"dim-gettingdocuments", 1}, {"dim-documentdownload", 30, 100}},
       [] { return FormatText(Tr("IDS_RECDOCDL_SINGLE"), 30); }, 30, 1, 4, false, false, true, false},
      {"single document text when none is announced", {{"dim-documentdownload", 30, 100}},
       [] { return FormatText(Tr("IDS_RECDOCDL_SINGLE"), 30); }, 30, 1, 4, false, false, true, false},
      {"getting documents keeps the document number",
       {{"dim-gettingdocuments", 2},
        {"dim-documentdownload", 60, 100},
        {"dim-documentdownload", 10, 100},
        {"dim-gettingdocuments", 2},
        {"dim-documentdownload", 5, 100}},
       [] { return FormatText(Tr("IDS_RECDOCDL_PLURAL"), 2, 2, 5); }, 5, 2, 4, false, false, true, false},
      {"three retries add three dots", {{"dim-reqdocretry"}, {"dim-reqdocretry"}, {"dim-reqdocretry"}},
       [] { return Dots("IDS_REQDOCRETRY", 3); }, 0, 1, 4, false, false, true, false},
      {"encryption retries share the count", {{"dim-reqdocretry"}, {"dim-reqencryptretry"}},
       [] { return Dots("IDS_REQENCRYPTRETRY", 2); }, 0, 1, 4, false, false, true, false},
      {"documents finished", {{"dim-documentsfinished"}}, [] { return std::string(Tr("IDS_RECDOCEND")); }, -1, 1, 4,
       true, false, false, false},
      {"installation finished", {{"dim-autoinstallfinished"}}, [] { return std::string(Tr("IDS_INSTALLFINISHED")); },
       -1, 1, 4, true, false, false, false},
      {"give-up then finished is ignored; Previous leads back", {{"dim-reqdocnomoreretry"}, {"dim-documentsfinished"}},
       [] { return std::string(Tr("IDS_REQDOCNOMORERETRY")); }, 0, 1, 3, false, true, true, true},
      {"encryption give-up then installation finished is ignored",
       {{"dim-reqencryptnomoreretry"}, {"dim-autoinstallfinished"}},
       [] { return std::string(Tr("IDS_REQENCRYPTNOMORERETRY")); }, 0, 1, 3, false, true, true, true},
      {"a new announcement clears the give-up",
       {{"dim-reqdocnomoreretry"}, {"dim-gettingdocuments", 2}, {"dim-documentsfinished"}},
       [] { return std::string(Tr("IDS_RECDOCEND")); }, -1, 1, 4, true, false, false, false},
      {"no documents sends back to the input page", {{"dim-nodocuments"}},
       [] { return std::string(Tr("IDS_RECNODOC")); }, 100, 1, 3, false, true, true, false},
      {"the next Install page set-up starts from an empty bar", {{"dim-nodocuments"}, {"dim-installingpellanor"}},
       [] { return std::string(Tr("IDS_BOLD4")); }, 0, 1, 4, false, false, true, false},
      {"catalogue failure is the no-documents state", {{"dim-getcatalogfailed"}},
       [] { return std::string(Tr("IDS_RECNODOC")); }, 100, 1, 3, false, true, true, false},
      {"the dialog's own broadcast changes nothing", {{"PellanorReaderQuit"}},
       [] { return std::string(Tr("IDS_BOLD4")); }, 0, 1, 4, false, false, true, false},
  };
  return cases;
}

class InstallerMessagesTest : public DialogTest {
 protected:
  // A dialog on its Install page, as a successful authentication leaves it.
  void Prepare(TestDialog& d) {
    d.onAuthenticate = SucceedAuthentication;
    ASSERT_TRUE(d.Create());
    d.SetItemText(IDC_EDIT_LOGIN, "a@b.fr");
    d.SetItemText(IDC_EDIT_PASSWORD, "pw");
    d.OnOK();
    ASSERT_EQ(4, d.Page());
  }
};

TEST_F(InstallerMessagesTest, EffectsTable) {
  for (const MessageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TestDialog d;
    Prepare(d);
    for (const Message& m : c.messages) EXPECT_TRUE(d.WindowProc(m.name, m.p1, m.p2)) << m.name;
    EXPECT_EQ(c.title(), d.Title());
    ASSERT_TRUE(d.ItemExists(IDC_PROGRESS));
    if (c.progress >= 0) {
      EXPECT_EQ(c.progress, d.Controls()->ProgressPosition(IDC_PROGRESS));
    }
    EXPECT_EQ(c.docIndex, d.Installer().DocIndex());
    EXPECT_EQ(c.page, d.Page());
    EXPECT_EQ(c.endEnabled, d.IsItemEnabled(IDC_BTN_END));
    EXPECT_TRUE(d.IsItemVisible(IDC_BTN_END));
    EXPECT_EQ(c.prevEnabled, d.IsItemEnabled(IDC_BTN_PREV));
    EXPECT_EQ(c.progressVisible, d.IsItemVisible(IDC_PROGRESS));
    EXPECT_EQ(c.abandoned, d.Installer().Progress().abandoned);
  }
}

TEST_F(InstallerMessagesTest, FinishedStatesGiveTheEndButtonItsPictures) {
  struct Case {
    const char* message;
    const char* normal;
    const char* hover;
  } cases[] = {{"dim-documentsfinished", "BEND_ON", "BEND_OV"},
               {"dim-autoinstallfinished", "BINSTALLFINISHED_ON", "BINSTALLFINISHED_OV"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestDialog d;
    Prepare(d);
    d.WindowProc(c.message, 0, 0);
    ASSERT_NE(nullptr, ButtonOf(d, IDC_BTN_END));
    auto normal = LoadSkinImage(c.normal);
    auto hover = LoadSkinImage(c.hover);
    ASSERT_TRUE(normal && hover);
    EXPECT_EQ(normal->Pixels(), ButtonOf(d, IDC_BTN_END)->normalImage->Pixels());
    EXPECT_EQ(hover->Pixels(), ButtonOf(d, IDC_BTN_END)->hoverImage->Pixels());
    // The button keeps its own size whatever its picture.
    EXPECT_EQ(260, ButtonOf(d, IDC_BTN_END)->w());
    EXPECT_TRUE(d.Text().empty());
    EXPECT_EQ(150, d.TitleRect().top);
    EXPECT_EQ(200, d.TitleRect().bottom);
  }
}

TEST_F(InstallerMessagesTest, NoDocumentsEmptiesThePasswordAndClearsErrors) {
  TestDialog d;
  Prepare(d);
  d.SetInputErrors(true, true);
  d.WindowProc("dim-nodocuments", 0, 0);
  EXPECT_FALSE(d.FieldError());
  EXPECT_FALSE(d.KeyError());
  EXPECT_EQ("", d.GetItemText(IDC_EDIT_PASSWORD));
  EXPECT_EQ("a@b.fr", d.GetItemText(IDC_EDIT_LOGIN));
  // Previous returns to the login page.
  d.SetPage(d.Page() - 1);
  d.GoToPage(d.Page());
  EXPECT_EQ(2, d.Page());
  EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
}

// Names are compared exactly, including case, and a null or empty name is refused too. False tells
// the caller that the message is not the dialog's, unlike PellanorReaderQuit, which is accepted
// and changes nothing.
TEST_F(InstallerMessagesTest, OtherNamesAreNotTheDialogs) {
  TestDialog d;
  ASSERT_TRUE(d.Create());
  for (const char* name : {"dim-unknown", "PellanorManagerQuit", "", "DIM-INSTALLINGPELLANOR"})
    EXPECT_FALSE(d.WindowProc(name, 0, 0)) << name;
  EXPECT_FALSE(d.WindowProc(nullptr, 0, 0));
}

// Only the low 32 bits of the received count are used, unsigned: 0x1000000064 counts as 100, so
// 100 of 100 is 100 %. The total keeps its sign, so 5 of -10 gives -50. The result is truncated:
// -1 of 1000 is 4294967295 * 100 / 1000, that is 429496729. A total of 0 fails, and so does a
// percentage too large for an int, as with 0xFFFFFFFF of 1.
TEST(ProgressPercentTest, Table) {
  struct Case {
    long received, total;
    bool ok;
    int percent;
  } cases[] = {
      {0, 100, true, 0},     {99, 100, true, 99},           {1, 3, true, 33},
      {10, 0, false, 0},     {5, -10, true, -50},           {-1, 1000, true, 429496729},
      {7, 7, true, 100},     {0xFFFFFFFFL, 1, false, 0},    {0x1000000064L, 100, true, 100},
  };
  for (const Case& c : cases) {
    // The odd starting value makes a call that reports success without writing a percentage fail
    // the comparison.
    int p = -12345;
    EXPECT_EQ(c.ok, ProgressPercent(c.received, c.total, &p)) << c.received << "/" << c.total;
    if (c.ok) {
      EXPECT_EQ(c.percent, p) << c.received << "/" << c.total;
    }
  }
}

// A program that waits to be ended, sealed as a verified installer is.
SealedProgram SleepingInstaller() {
  const std::string script = "#!/bin/sh\nexec sleep 30\n";
  SealedProgram program;
  std::string error;
  EXPECT_TRUE(program.Create(&error) && program.Append(script.data(), script.size(), script.size(), &error) &&
              program.Seal(&error))
      << error;
  return program;
}

// The messages arrive as X client messages from another program: while the installer this
// wizard started runs they reach WindowProc; without one, a foreign broadcaster (another
// wizard's installer, any program of the session) moves nothing.
TEST_F(InstallerMessagesTest, MessagesFromAnotherConnectionReachTheDialogOnlyWhileItsInstallerRuns) {
  TestDialog d;
  ASSERT_TRUE(ShowAndPaint(d));
  Display* other = XOpenDisplay(xvfb->DisplayName().c_str());
  ASSERT_NE(nullptr, other);
  int reached = 0;
  // Idle on its login page: a whole installer's story from a stranger changes nothing.
  const std::string loginTitle = d.Title();
  for (const char* name : {"dim-installingpellanor", "dim-gettingdocuments", "dim-documentdownload",
                           "dim-nodocuments", "dim-autoinstallfinished", "dim-documentsfinished"})
    EXPECT_NE(0u, BroadcastNamedMessage(other, name, 3, 100, &reached));
  EXPECT_GE(reached, 1);
  // A message of ours after them: once it is handled, so are the strangers' before it.
  XSync(other, False);
  Settle();
  EXPECT_EQ(2, d.Page());
  EXPECT_EQ(loginTitle, d.Title());
  EXPECT_EQ(0, d.Installer().DocCount());
  EXPECT_FALSE(d.IsItemEnabled(IDC_BTN_END));
  EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));

  // With its own installer running, the same messages are followed.
  d.onAuthenticate = SucceedAuthentication;
  d.SetItemText(IDC_EDIT_LOGIN, "a@b.fr");
  d.SetItemText(IDC_EDIT_PASSWORD, "pw");
  d.OnOK();
  std::string error;
  ASSERT_TRUE(d.StartInstaller(SleepingInstaller(), {"installer"}, &error)) << error;
  EXPECT_NE(0u, BroadcastNamedMessage(other, "dim-gettingdocuments", 3, 0, &reached));
  EXPECT_NE(0u, BroadcastNamedMessage(other, "dim-documentdownload", 40, 100, &reached));
  EXPECT_TRUE(WaitFor([&] { return d.Installer().Progress().lastPercent == 40; }, Pump));
  EXPECT_EQ(FormatText(Tr("IDS_RECDOCDL_PLURAL"), 1, 3, 40), d.Title());
  EXPECT_EQ(3, d.Installer().DocCount());
  d.Installer().Process().Terminate();
  XCloseDisplay(other);
}

// Clicking the enabled End button tells the Reader to quit and closes the wizard.
TEST_F(InstallerMessagesTest, EndButtonBroadcastsReaderQuitAndCloses) {
  // The button is pressed with a real pointer click, which needs this tool; without it the test is
  // skipped, not failed.
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not available";
  TestDialog d;
  Prepare(d);
  ASSERT_TRUE(ShowAndPaint(d));
  // The End button is disabled during installation, so this message has to come before the click.
  d.WindowProc("dim-autoinstallfinished", 0, 0);
  Settle();

  // A listener of our own: a mapped, marked top-level window on another connection.
  Display* other = XOpenDisplay(xvfb->DisplayName().c_str());
  ASSERT_NE(nullptr, other);
  Window listener = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XMapWindow(other, listener);
  MarkWindowForMessages(other, listener);
  // The number returned for the name is what the message type of an incoming event is compared
  // with below.
  unsigned long quit = RegisterNamedMessage(other, "PellanorReaderQuit");
  // Waits until the server has handled the requests above, so that the listener exists and is
  // marked before the click sends the broadcast.
  XSync(other, False);

  int wx = 0, wy = 0;
  ASSERT_TRUE(ScreenPosition(fl_xid(d.Window()), &wx, &wy));
  // The offset from the window's corner falls on the End button.
  ASSERT_EQ(0, Xdotool({"mousemove", "--sync", std::to_string(wx + 460), std::to_string(wy + 320)}));
  ASSERT_EQ(0, Xdotool({"click", "1"}));
  EXPECT_TRUE(WaitFor([&] { return d.Ended(); }, Pump));
  // The End button closes the wizard with the cancel result, even after a finished installation.
  EXPECT_EQ(IDCANCEL, d.Result());

  bool heard = WaitFor(
      [&] {
        // XNextEvent blocks on an empty queue, so it is called only while events are pending.
        // Other events are read and dropped until the quit message with both numbers 0 turns up.
        while (XPending(other)) {
          XEvent e;
          XNextEvent(other, &e);
          if (e.type == ClientMessage && e.xclient.message_type == quit && e.xclient.data.l[0] == 0 &&
              e.xclient.data.l[1] == 0)
            return true;
        }
        return false;
      },
      [&] {
        // The dialog has ended by now, so instead of pumping it, this waits up to 20 ms at a time
        // for data on the listener's own connection.
        pollfd p = {ConnectionNumber(other), POLLIN, 0};
        poll(&p, 1, 20);
      });
  EXPECT_TRUE(heard);
  XDestroyWindow(other, listener);
  XCloseDisplay(other);
}

// Without a login (the access-code flow) End has the installer itself open the last
// document: the image that was verified starts once more with "-openlastPLN" in the run
// folder, and the wizard closes; without that image the wizard says so and stays.
TEST_F(InstallerMessagesTest, EndInTheAccessCodeFlowStartsTheVerifiedInstallerToOpenTheLastDocument) {
  WizardFlow flow;
  flow.hasHomeAndForm = true;
  flow.authLoginPassword = false;
  struct Case { const char* name; bool verified; };
  for (const Case& c : {Case{"verified image kept", true}, Case{"no verified image", false}}) {
    SCOPED_TRACE(c.name);
    const std::string run = env->world.Root() + "/run " + (c.verified ? "a" : "b") + "/";
    std::filesystem::create_directories(run);
    TestDialog d(flow);
    ASSERT_TRUE(d.Create());
    SucceedAuthentication(d);
    d.SetTempFolder(run);
    if (c.verified) {
      // Records its arguments and folder; it stands for the installer's image.
      const std::string script = "#!/bin/sh\nprintf '%s|%s' \"$*\" \"$(pwd)\" > opened.tmp && mv opened.tmp opened\n";
      std::string error;
      ASSERT_TRUE(d.VerifiedInstaller().Create(&error)) << error;
      ASSERT_TRUE(d.VerifiedInstaller().Append(script.data(), script.size(), 4096, &error)) << error;
      ASSERT_TRUE(d.VerifiedInstaller().Seal(&error)) << error;
    }
    d.WindowProc("dim-documentsfinished", 0, 0);
    CLauncher2Dlg::OnEndButton(&d, 0, LeftUp, nullptr, 0, 0, 0);
    if (c.verified) {
      EXPECT_TRUE(d.Ended());
      ASSERT_TRUE(WaitFor([&] { return TempWorld::Exists(run + "opened"); }, Pump));
      std::string folder = run.substr(0, run.size() - 1);
      EXPECT_EQ(TempWorld::ReadFile(run + "opened"), "-openlastPLN|" + folder);
    } else {
      EXPECT_FALSE(d.Ended());
      EXPECT_EQ(d.Text(), "une erreur c'est produite");
      EXPECT_FALSE(TempWorld::Exists(run + "opened"));
    }
  }
}

}  // namespace
