// Page flow of both build configurations: what each step leaves on the page.
#include "testkit/dialog_harness.h"

#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>


namespace {

// Both flows share one page numbering: this flow opens on page 2, kFormFlow on page 1.
const WizardFlow kLoginFlow{false, true};  // this build: "Auth|Install", login and password
const WizardFlow kFormFlow{true, false};   // "Home|DocForm|Auth|Install", access code

using Step = std::function<void(TestDialog&)>;

// Sets the number first, then lets GoToPage act on it. The page asked for is not always the page
// reached: from login page 2 with an empty password this asks for 3, and the table expects the
// dialog back at 2.
void Next(TestDialog& d) {
  d.SetPage(d.Page() + 1);
  d.GoToPage(d.Page());
}
// The same order as Next. From the access-key page it goes from 3 to 2, which shows the form
// again.
void Previous(TestDialog& d) {
  d.SetPage(d.Page() - 1);
  d.GoToPage(d.Page());
}
// The step keeps the pointer, not a copy of the text, so the text must live until the step runs;
// the string literals in the table do.
Step Type(int id, const char* text) {
  return [=](TestDialog& d) { d.SetItemText(id, text); };
}
// Stands in for a click in two calls: the radio is checked, then its handler is run by hand. The
// table expects the name fields to be enabled and the code field disabled afterwards.
void ChooseIdent(TestDialog& d) {
  d.CheckItem(IDC_RADIO_IDENT, true);
  d.OnRadioIdent();
}
// Has to come before the Next that sends the form, since it only stores the answer that request
// will get.
Step FormStatus(int status) {
  return [=](TestDialog& d) { d.formStatus = status; };
}
// Only installs the hook, so it must stand before the step that authenticates. Without it the
// attempt is still counted in d.calls, but the dialog stays on the login page.
void AuthenticationSucceeds(TestDialog& d) { d.onAuthenticate = SucceedAuthentication; }
// What OnOK does depends on the page: it authenticates from the login page, closes the wizard once
// End is enabled, and goes back from a failure page.
void Enter(TestDialog& d) { d.OnOK(); }
// Calls WindowProc directly instead of queueing the message, so a following Enter already meets
// the changed page.
Step Message(const char* name) {
  return [=](TestDialog& d) { d.WindowProc(name, 0, 0); };
}
// \xE9 is one byte, the Windows-1252 e acute, not UTF-8. Leaving out any of this, as the
// incomplete form case does, keeps the form on page 2 with a field error.
void FillForm(TestDialog& d) {
  d.SetItemText(IDC_EDIT_LASTNAME, "Martin");
  d.SetItemText(IDC_EDIT_FIRSTNAME, "Zo\xE9");
  d.SetItemText(IDC_EDIT_MAIL, "zoe@exemple.fr");
}

// One row of the flow table: the steps run in order on a fresh dialog, then the other members are
// compared with its state. Only listed controls are checked, so an empty list asserts nothing, and
// an enabled control is not asserted at all.
struct FlowCase {
  const char* name;
  WizardFlow flow;
  std::vector<Step> steps;  // after OnInitDialog
  // The dialog's own number, which does not by itself say what is displayed: a refused form
  // request still shows the form, but at page 3.
  int page;
  std::vector<int> visible;
  std::vector<int> hidden;  // hidden or not created
  std::vector<int> disabled;
  const char* titleKey;
  const char* textKey;     // null: the text is not checked
  // Rows are filled by position and may stop early, leaving the defaults from here on. A row that
  // expects one authentication must therefore spell out both errors first: false, false, 1.
  bool fieldError = false;
  bool keyError = false;
  // Counts the whole run, not the last step. In the row with two Next steps the first lacks a
  // password and never gets as far as authenticating, so the total is 1.
  size_t authentications = 0;
  bool ended = false;
};

// The rows copy the two flows, so those must stay defined above: within one file such objects are
// initialised in order. An example of a page count: success leads to page 4, ShowInstallFailure
// sets 3, and Enter, acting as Previous, ends at 2.
const FlowCase kCases[] = {
    {"login page at start", kLoginFlow, {}, 2,
     {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT},
     {IDC_BTN_PREV, IDC_BTN_END, IDC_PROGRESS, IDC_EDIT_CODE, IDC_RADIO_CODE},
     {}, "IDS_BOLD12", "IDS_TEXT12"},
    {"empty password stays on the login page", kLoginFlow, {Type(IDC_EDIT_LOGIN, "a@b.fr"), Next}, 2,
     {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV}, {}, "IDS_BOLD12", "IDS_TEXT12", true},
    {"filled login page authenticates and stays", kLoginFlow,
     {Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next}, 2,
     {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV}, {}, "IDS_BOLD12", "IDS_TEXT12", false,
     false, 1},
    {"successful authentication shows the Install page", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next}, 4,
     {IDC_PROGRESS, IDC_BTN_END, IDC_BTN_PREV}, {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT},
     {IDC_BTN_END, IDC_BTN_PREV}, "IDS_BOLD4", "IDS_TEXT4", false, false, 1},
    {"Enter on the Install page does nothing while End is disabled", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next, Enter, Enter},
     4, {IDC_PROGRESS, IDC_BTN_END, IDC_BTN_PREV}, {IDC_EDIT_LOGIN, IDC_BTN_NEXT}, {IDC_BTN_END, IDC_BTN_PREV},
     "IDS_BOLD4", "IDS_TEXT4", false, false, 1},
    {"Enter once End is enabled closes the wizard", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next,
      Message("dim-autoinstallfinished"), Enter},
     5, {}, {}, {}, "IDS_INSTALLFINISHED", nullptr, false, false, 1, true},
    {"Enter on an install failure page does what Previous does", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next,
      [](TestDialog& d) { d.ShowInstallFailure("IDS_ERROR_DOWNLOAD"); }, Enter},
     2, {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV, IDC_BTN_END, IDC_PROGRESS}, {},
     "IDS_BOLD12", "IDS_TEXT12", false, false, 1},
    {"Enter on the no-documents page does what Previous does", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next,
      Message("dim-nodocuments"), Enter},
     2, {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV, IDC_BTN_END, IDC_PROGRESS}, {},
     "IDS_BOLD12", "IDS_TEXT12", false, false, 1},
    {"the give-up state leads back to the login page", kLoginFlow,
     {AuthenticationSucceeds, Type(IDC_EDIT_LOGIN, "a@b.fr"), Type(IDC_EDIT_PASSWORD, "secret"), Next,
      Message("dim-reqdocnomoreretry"), Previous},
     2, {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV, IDC_BTN_END, IDC_PROGRESS}, {},
     "IDS_BOLD12", "IDS_TEXT12", false, false, 1},
    {"a later valid attempt turns the labels black again", kLoginFlow,
     {Type(IDC_EDIT_LOGIN, "a@b.fr"), Next, Type(IDC_EDIT_PASSWORD, "secret"), Next}, 2,
     {IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}, {IDC_BTN_PREV}, {}, "IDS_BOLD12", "IDS_TEXT12", false,
     false, 1},
    {"home page first", kFormFlow, {}, 1, {IDC_BTN_NEXT},
     {IDC_BTN_PREV, IDC_EDIT_CODE, IDC_EDIT_LOGIN, IDC_RADIO_CODE, IDC_PROGRESS}, {}, "IDS_BOLD1", "IDS_TEXT1"},
    {"form page with the access-code choice", kFormFlow, {Next}, 2,
     {IDC_EDIT_CODE, IDC_EDIT_LASTNAME, IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL, IDC_RADIO_CODE, IDC_RADIO_IDENT,
      IDC_BTN_NEXT},
     {IDC_BTN_PREV, IDC_BTN_END, IDC_EDIT_LOGIN}, {IDC_EDIT_LASTNAME, IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL},
     "IDS_BOLD2", "IDS_TEXT2"},
    {"identification choice enables the name fields", kFormFlow, {Next, ChooseIdent}, 2,
     {IDC_EDIT_LASTNAME, IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL}, {}, {IDC_EDIT_CODE}, "IDS_BOLD2", "IDS_TEXT2"},
    {"typed code authenticates from the form", kFormFlow, {Next, Type(IDC_EDIT_CODE, "K-123"), Next}, 2,
     {IDC_EDIT_CODE}, {}, {}, "IDS_BOLD2", "IDS_TEXT2", false, false, 1},
    {"accepted form request shows the access-key page", kFormFlow, {Next, ChooseIdent, FillForm, Next}, 3,
     {IDC_EDIT_CODE, IDC_BTN_NEXT, IDC_BTN_PREV},
     {IDC_EDIT_LASTNAME, IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL, IDC_RADIO_CODE, IDC_RADIO_IDENT}, {}, "IDS_BOLD3",
     "IDS_TEXT3"},
    {"refused form request keeps the form at page 3", kFormFlow, {FormStatus(500), Next, ChooseIdent, FillForm, Next},
     3, {IDC_EDIT_LASTNAME, IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL}, {IDC_BTN_PREV}, {}, "IDS_BOLD2", "IDS_TEXT2", true},
    {"empty key on the access-key page", kFormFlow, {Next, ChooseIdent, FillForm, Next, Next}, 3,
     {IDC_EDIT_CODE, IDC_BTN_PREV}, {}, {}, "IDS_BOLD3", "IDS_TEXT3", false, true},
    {"typed key authenticates", kFormFlow, {Next, ChooseIdent, FillForm, Next, Type(IDC_EDIT_CODE, "K-9"), Next}, 3,
     {IDC_EDIT_CODE}, {}, {}, "IDS_BOLD3", "IDS_TEXT3", false, false, 1},
    {"Previous from the access-key page returns to the form", kFormFlow,
     {Next, ChooseIdent, FillForm, Next, Previous}, 2,
     {IDC_EDIT_CODE, IDC_EDIT_LASTNAME, IDC_RADIO_CODE}, {IDC_BTN_PREV}, {}, "IDS_BOLD2", "IDS_TEXT2"},
    {"incomplete form stays on the form page", kFormFlow,
     {Next, ChooseIdent, Type(IDC_EDIT_LASTNAME, "Martin"), Next}, 2, {IDC_EDIT_LASTNAME}, {}, {}, "IDS_BOLD2",
     "IDS_TEXT2", true},
};

class WizardPagesTest : public DialogTest {};

TEST_F(WizardPagesTest, FlowTable) {
  for (const FlowCase& c : kCases) {
    // All rows share one test, so this name is what tells which row failed.
    SCOPED_TRACE(c.name);
    TestDialog d(c.flow);
    // A failed assertion here leaves the whole test, and the remaining rows are not run.
    ASSERT_TRUE(d.Create());
    for (const Step& step : c.steps) step(d);
    EXPECT_EQ(c.page, d.Page());
    for (int id : c.visible) EXPECT_TRUE(d.IsItemVisible(id)) << "control " << id << " should be visible";
    for (int id : c.hidden) EXPECT_FALSE(d.IsItemVisible(id)) << "control " << id << " should be hidden";
    for (int id : c.disabled) EXPECT_FALSE(d.IsItemEnabled(id)) << "control " << id << " should be disabled";
    EXPECT_EQ(std::string(Tr(c.titleKey)), d.Title());
    // A std::string must not be built from a null pointer, so rows without a text key have to skip
    // this.
    if (c.textKey) {
      EXPECT_EQ(std::string(Tr(c.textKey)), d.Text());
    }
    EXPECT_EQ(c.fieldError, d.FieldError());
    EXPECT_EQ(c.keyError, d.KeyError());
    EXPECT_EQ(c.authentications, d.calls.size());
    EXPECT_EQ(c.ended, d.Ended());
    // Closing through Enter must count as acceptance; the result means something only once the
    // dialog has ended.
    if (c.ended) {
      EXPECT_EQ(IDOK, d.Result());
    }
  }
}

TEST_F(WizardPagesTest, LoginPageGeometry) {
  TestDialog d;
  ASSERT_TRUE(d.Create());
  // The fields end at the right edge the Home page left (600), the title at 575.
  EXPECT_EQ(CRect(235, 190, 600, 210), d.LoginRect());
  EXPECT_EQ(CRect(235, 220, 600, 240), d.PasswordRect());
  EXPECT_EQ(CRect(175, 80, 575, 130), d.TitleRect());
  EXPECT_EQ(CRect(175, 130, 600, 170), d.TextRect());
  // The stored rectangle and the control's real place are separate values and must agree.
  EXPECT_EQ(d.LoginRect(), d.ItemRect(IDC_EDIT_LOGIN));
  EXPECT_EQ(12, d.BodyFont().lfHeight);
  EXPECT_EQ(400, d.BodyFont().lfWeight);
}

// The accented byte and the inner quotes check that the typed texts arrive unchanged, with no
// conversion or escaping on the way.
TEST_F(WizardPagesTest, AuthenticationGetsTheFieldsAndTheMode) {
  TestDialog d;
  ASSERT_TRUE(d.Create());
  d.SetItemText(IDC_EDIT_LOGIN, "l\xE9on@exemple.fr");
  d.SetItemText(IDC_EDIT_PASSWORD, "mot de passe \"x\"");
  d.OnOK();
  // Stops here if nothing was recorded, because calls[0] is read next.
  ASSERT_EQ(1u, d.calls.size());
  EXPECT_EQ("l\xE9on@exemple.fr", d.calls[0].identifier);
  EXPECT_EQ("pln", d.calls[0].mode);
  EXPECT_EQ("mot de passe \"x\"", d.calls[0].password);
  // The page is already back at the login page while the authentication runs.
  EXPECT_EQ(2, d.Page());
}

TEST_F(WizardPagesTest, InstallPageErrorForm) {
  struct Case {
    bool loginUnknown;
    bool badPassword;
    const char* titleKey;
  } cases[] = {{true, false, "IDS_ERROR_LOGIN"}, {false, true, "IDS_ERROR_PWD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titleKey);
    TestDialog d;
    ASSERT_TRUE(d.Create());
    // The flags must be set before SetupInstallPage, which chooses the error title by them.
    d.SetLoginErrors(c.loginUnknown, c.badPassword);
    d.SetupInstallPage();
    // Page 3 lets Previous, which subtracts one, land on login page 2.
    EXPECT_EQ(3, d.Page());
    EXPECT_EQ(std::string(Tr(c.titleKey)), d.Title());
    EXPECT_EQ("ERREUR", d.Text());
    EXPECT_TRUE(d.IsItemVisible(IDC_BTN_PREV));
    EXPECT_TRUE(d.IsItemEnabled(IDC_BTN_PREV));
    EXPECT_FALSE(d.IsItemVisible(IDC_PROGRESS));
    EXPECT_FALSE(d.IsItemVisible(IDC_BTN_NEXT));
    // Bold and larger, against weight 400 and height 12 on the login page.
    EXPECT_EQ(700, d.BodyFont().lfWeight);
    EXPECT_EQ(20, d.BodyFont().lfHeight);
  }
}

// In the literals "\\n" is two characters, a backslash and an n. Backslashes do not escape each
// other: in "\\\\n" the first is followed by a backslash and stays, while the second joins the n
// and becomes the break. A backslash at the end stays too.
TEST_F(WizardPagesTest, ShowMessageTurnsBackslashNIntoLineBreaks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a\\nb", "a\nb"}, {"\\n", "\n"}, {"no break", "no break"}, {"end\\", "end\\"}, {"\\\\n", "\\\n"}};
  TestDialog d;
  ASSERT_TRUE(d.Create());
  for (const Case& c : cases) {
    // Clears the previous round's message, so that MessageShown proves this call worked.
    d.HideMessage();
    d.ShowMessage(c.in);
    EXPECT_EQ(c.out, d.Message()) << c.in;
    EXPECT_TRUE(d.MessageShown());
  }
  // Any page change clears the message line.
  d.GoToPage(2);
  EXPECT_FALSE(d.MessageShown());
}

TEST_F(WizardPagesTest, InstallFailureOffersAnotherTry) {
  const char* keys[] = {"IDS_ERROR_DOWNLOAD", "IDS_ERROR_SIGNATURE", "IDS_ERROR_START"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    TestDialog d;
    // The failure is raised inside the authentication hook, after success has brought up the
    // Install page, so it is already on display when OnOK returns.
    d.onAuthenticate = [key](TestDialog& t) {
      SucceedAuthentication(t);
      t.ShowInstallFailure(key);
    };
    ASSERT_TRUE(d.Create());
    d.SetItemText(IDC_EDIT_LOGIN, "a@b.fr");
    d.SetItemText(IDC_EDIT_PASSWORD, "pw");
    d.OnOK();
    EXPECT_TRUE(d.MessageShown());
    EXPECT_EQ(std::string(Tr(key)), d.Message());
    // The comparison above would also pass if the key's text were empty.
    EXPECT_FALSE(d.Message().empty());
    EXPECT_EQ(3, d.Page());
    EXPECT_TRUE(d.IsItemEnabled(IDC_BTN_PREV));
    // The button is dereferenced next, so a null one must end the test here.
    ASSERT_NE(nullptr, ButtonOf(d, IDC_BTN_PREV));
    // Previous was disabled on the Install page; being enabled again is not enough, it must also
    // have its normal picture back.
    EXPECT_EQ(ButtonOf(d, IDC_BTN_PREV)->normalImage.get(), ButtonOf(d, IDC_BTN_PREV)->ChosenImage());
    // Previous leads back to the login page, fields shown again.
    d.SetPage(d.Page() - 1);
    d.GoToPage(d.Page());
    EXPECT_EQ(2, d.Page());
    EXPECT_TRUE(d.IsItemVisible(IDC_EDIT_LOGIN));
    EXPECT_FALSE(d.IsItemVisible(IDC_BTN_PREV));
    EXPECT_FALSE(d.MessageShown());
  }
}

}  // namespace
