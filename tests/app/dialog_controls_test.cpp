// The wizard's logic driven through a fake of its controls, without any window or display:
// the page flow of both configurations, the installer's messages on the Install page, the
// red message line and the Tab order.
#include "testkit/dialog_harness.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "app/format_text.h"
#include "testkit/fake_controls.h"

namespace {

using Step = std::function<void(TestDialog&, FakeControls&)>;

// Nothing is typed when this is called: the returned step does it later, in Run. The closure
// copies the pointer, not the characters, so the text has to outlive the step, as a string literal
// does.
Step Type(int id, const char* text) {
  return [=](TestDialog&, FakeControls& f) { f.SetText(id, text); };
}
Step Click(int id) {
  return [=](TestDialog&, FakeControls& f) { f.Click(id); };
}
Step Choose(int id) {
  return [=](TestDialog&, FakeControls& f) { f.Choose(id); };
}
// Calls OnOK directly instead of going through the fake, so a row with Enter() tests the
// keyboard's path and a row with Click(IDC_BTN_NEXT) the button's.
Step Enter() {
  return [](TestDialog& d, FakeControls&) { d.OnOK(); };
}
// Only installs the hook that will answer an authentication, so it has to stand before the step
// that submits the login.
Step AuthenticationSucceeds() {
  return [](TestDialog& d, FakeControls&) { d.onAuthenticate = SucceedAuthentication; };
}
// Like the authentication hook, this prepares an answer and submits nothing; put it ahead of the
// click that sends the form.
Step FormStatus(int status) {
  return [=](TestDialog& d, FakeControls&) { d.formStatus = status; };
}
// Delivers an installer message by name, straight into the dialog's WindowProc. A return of false
// fails the test and prints the name, so a misspelt or unhandled message can't pass unnoticed.
Step Message(const char* name, long p1 = 0, long p2 = 0) {
  return [=](TestDialog& d, FakeControls&) { EXPECT_TRUE(d.WindowProc(name, p1, p2)) << name; };
}

// What the customer sees of the controls, as one line that a failure prints whole.
std::string View(const TestDialog& d, const FakeControls& f) {
  std::ostringstream out;
  out << "page " << d.Page() << " shown:";
  // Hidden controls are left out, so a control that wrongly stays visible changes the line just as
  // a missing one does. The expected lists are written in ascending id order and have to match the
  // order of this loop.
  for (const auto& [id, c] : f.controls)
    if (c.visible) out << " " << id << (c.enabled ? "" : "(off)");
  // The flags follow the ids in this fixed order, each with a leading space, which lets a table
  // row pass "field-error" or "ended:1" to Shown as if it were one more control.
  if (d.FieldError()) out << " field-error";
  if (d.KeyError()) out << " key-error";
  if (d.Ended()) out << " ended:" << d.Result();
  return out.str();
}

// Builds the expected line in exactly View's format: Shown(4, {FRAME, "1303(off)"}) gives "page 4
// shown: 1301 1302 1303(off)". A change to the format of one has to be made in the other.
std::string Shown(int page, std::initializer_list<const char*> controls) {
  std::ostringstream out;
  out << "page " << page << " shown:";
  for (const char* c : controls) out << " " << c;
  return out.str();
}

// The close and minimise buttons are always there.
#define FRAME "1301", "1302"

// Headless: no display connection is ever opened, and none could be.
class DialogControlsTest : public ::testing::Test {
 protected:
  // fl_display is global to the process, so an earlier test may already have opened it; DISPLAY is
  // then left alone and the check in TearDown is skipped. The value is copied into a string
  // because getenv's pointer need not survive unsetenv.
  void SetUp() override {
    hadDisplay_ = fl_display != nullptr;
    if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
    if (!hadDisplay_) unsetenv("DISPLAY");
    env_ = std::make_unique<DialogWorld>();
  }
  void TearDown() override {
    // The dialog goes before the world it was created in, the reverse of the order of
    // construction.
    dialog_.reset();
    env_.reset();
    if (!hadDisplay_) {
      EXPECT_EQ(nullptr, fl_display) << "the page logic opened a display";
    }
    if (!savedDisplay_.empty()) setenv("DISPLAY", savedDisplay_.c_str(), 1);
  }
  // A dialog initialised over the fake, as the window system's Create would.
  TestDialog& Start(const WizardFlow& flow = WizardFlow()) {
    // The raw pointer is taken before the move, as the dialog receives the fake and the local
    // pointer no longer holds it afterwards.
    auto fake = std::make_unique<FakeControls>();
    fake_ = fake.get();
    dialog_ = std::make_unique<TestDialog>(flow, std::move(fake));
    // EXPECT rather than ASSERT: a gtest ASSERT returns without a value, which a function
    // returning a reference can't do.
    EXPECT_TRUE(dialog_->OnInitDialog());
    return *dialog_;
  }
  // Needs a dialog from Start, since both pointers are dereferenced unchecked. Steps run in order
  // with no check between them; only the state after the last one is compared.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) step(*dialog_, *fake_);
  }

  // Borrowed from the dialog: valid from Start until dialog_ is reset.
  FakeControls* fake_ = nullptr;
  std::unique_ptr<TestDialog> dialog_;

 private:
  bool hadDisplay_ = false;
  std::string savedDisplay_;
  std::unique_ptr<DialogWorld> env_;
};

// One row is a fresh dialog, the steps done to it and what must be seen at the end. The identifier
// and password are compared only if an authentication took place, so they stay "" in rows that
// expect none.
struct FlowCase {
  const char* name;
  WizardFlow flow;
  std::vector<Step> steps;
  std::string view;      // View() afterwards
  // An exact count: the accepted login goes on to press Enter and End, and 1 shows that neither
  // authenticates again.
  size_t authentications;
  const char* identifier;  // of the last authentication
  const char* password;
};

TEST_F(DialogControlsTest, PageFlowThroughTheControls) {
  const WizardFlow login{false, true};
  const WizardFlow form{true, false};
  // The page number alone does not tell rows apart: an accepted and a refused form both report
  // page 3, and only the visible controls and the field-error flag differ. In the empty-code row
  // the first click submits the form and the second submits the empty code.
  const FlowCase cases[] = {
      {"login page at start", login, {}, Shown(2, {"1204", "1205", "1300", FRAME}), 0, "", ""},
      {"empty password: red labels, same page", login, {Type(IDC_EDIT_LOGIN, "a@b.c"), Click(IDC_BTN_NEXT)},
       Shown(2, {"1204", "1205", "1300", FRAME, "field-error"}), 0, "", ""},
      {"complete input authenticates, Enter like Next", login,
       {Type(IDC_EDIT_LOGIN, "a@b.c"), Type(IDC_EDIT_PASSWORD, "pw"), Enter()},
       Shown(2, {"1204", "1205", "1300", FRAME}), 1, "a@b.c", "pw"},
      {"accepted login: Install page, End waits for the installer", login,
       {AuthenticationSucceeds(), Type(IDC_EDIT_LOGIN, "a@b.c"), Type(IDC_EDIT_PASSWORD, "pw"),
        Click(IDC_BTN_NEXT), Enter(), Click(IDC_BTN_END)},
       Shown(4, {FRAME, "1303(off)", "1304(off)", "1501"}), 1, "a@b.c", "pw"},
      {"installer finished: Enter ends the dialog", login,
       {AuthenticationSucceeds(), Type(IDC_EDIT_LOGIN, "a@b.c"), Type(IDC_EDIT_PASSWORD, "pw"),
        Click(IDC_BTN_NEXT), Message("dim-autoinstallfinished"), Enter()},
       Shown(5, {FRAME, "1303", "1304(off)", "ended:1"}), 1, "a@b.c", "pw"},
      {"no documents: Previous back to the login page", login,
       {AuthenticationSucceeds(), Type(IDC_EDIT_LOGIN, "a@b.c"), Type(IDC_EDIT_PASSWORD, "pw"),
        Click(IDC_BTN_NEXT), Message("dim-nodocuments"), Click(IDC_BTN_PREV)},
       Shown(2, {"1204", "1205", "1300", FRAME}), 1, "a@b.c", "pw"},
      {"home page first", form, {}, Shown(1, {"1300", FRAME}), 0, "", ""},
      {"form page: the code radio chosen, names off", form, {Enter()},
       Shown(2, {"1200", "1201(off)", "1202(off)", "1203(off)", "1300", FRAME, "1400", "1401"}), 0, "", ""},
      {"identification radio: names on, code off", form, {Enter(), Choose(IDC_RADIO_IDENT)},
       Shown(2, {"1200(off)", "1201", "1202", "1203", "1300", FRAME, "1400", "1401"}), 0, "", ""},
      {"form accepted: access-key page", form,
       {Enter(), Choose(IDC_RADIO_IDENT), Type(IDC_EDIT_LASTNAME, "M"), Type(IDC_EDIT_FIRSTNAME, "A"),
        Type(IDC_EDIT_MAIL, "a@b.c"), Click(IDC_BTN_NEXT)},
       Shown(3, {"1200", "1300", FRAME, "1304"}), 0, "", ""},
      {"form refused: the form stays with red labels", form,
       {FormStatus(404), Enter(), Choose(IDC_RADIO_IDENT), Type(IDC_EDIT_LASTNAME, "M"),
        Type(IDC_EDIT_FIRSTNAME, "A"), Type(IDC_EDIT_MAIL, "a@b.c"), Click(IDC_BTN_NEXT)},
       Shown(3, {"1200(off)", "1201", "1202", "1203", "1300", FRAME, "1400", "1401", "field-error"}), 0, "", ""},
      {"access-key page: an empty code is a key error, a code authenticates", form,
       {Enter(), Choose(IDC_RADIO_IDENT), Type(IDC_EDIT_LASTNAME, "M"), Type(IDC_EDIT_FIRSTNAME, "A"),
        Type(IDC_EDIT_MAIL, "a@b.c"), Click(IDC_BTN_NEXT), Click(IDC_BTN_NEXT)},
       Shown(3, {"1200", "1300", FRAME, "1304", "key-error"}), 0, "", ""},
      {"access-key page: a typed code authenticates without password", form,
       {Enter(), Choose(IDC_RADIO_IDENT), Type(IDC_EDIT_LASTNAME, "M"), Type(IDC_EDIT_FIRSTNAME, "A"),
        Type(IDC_EDIT_MAIL, "a@b.c"), Click(IDC_BTN_NEXT), Type(IDC_EDIT_CODE, "K-42"), Click(IDC_BTN_NEXT)},
       Shown(3, {"1200", "1300", FRAME, "1304"}), 1, "K-42", ""},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog& d = Start(c.flow);
    Run(c.steps);
    EXPECT_EQ(c.view, View(d, *fake_));
    // Has to stop the test on a mismatch, as the checks below read the last call.
    ASSERT_EQ(c.authentications, d.calls.size());
    if (!d.calls.empty()) {
      EXPECT_EQ(c.identifier, d.calls.back().identifier);
      // The mode is the same for an e-mail login and for an access key such as K-42.
      EXPECT_EQ("pln", d.calls.back().mode);
      EXPECT_EQ(c.password, d.calls.back().password);
    }
    // Start builds the new dialog before the assignment destroys the old one, so without this
    // reset two dialogs would exist at once.
    dialog_.reset();
  }
}

// The title is a function, so its text is looked up when the row is compared, not when the table
// is built. The progress position is checked even in rows where the bar is hidden.
struct MessageCase {
  const char* name;
  std::vector<Step> messages;
  std::function<std::string()> title;
  int progress;
  bool progressShown;
  const char* endImage;  // normal picture of End; enabled unless it is the disabled look
  const char* prevImage;
  bool prevEnabled;
  int page;
};

TEST_F(DialogControlsTest, InstallerMessagesChangeTheInstallPage) {
  // Progress arrives as an amount and a total. In the second row the share falls from 90 to 10
  // percent, which counts as the start of document 2 of 3; in the third a total of 0 leaves the
  // earlier 30 percent standing. After giving up, "dim-documentsfinished" takes effect only once a
  // new announcement has come.
  const MessageCase cases[] = {
      {"documents announced and received in part",
       {Message("dim-gettingdocuments", 3), Message("dim-documentdownload", 50, 100)},
       [] { return FormatText(Tr("IDS_RECDOCDL_PLURAL"), 1, 3, 50); }, 50, true, "BEND_DI2", "BPREV_DI", false, 4},
      {"a lower share is the next document",
       {Message("dim-gettingdocuments", 3), Message("dim-documentdownload", 90, 100),
        Message("dim-documentdownload", 10, 100)},
       [] { return FormatText(Tr("IDS_RECDOCDL_PLURAL"), 2, 3, 10); }, 10, true, "BEND_DI2", "BPREV_DI", false, 4},
      {"a total of zero changes nothing",
       {Message("dim-updatedownload", 30, 100), Message("dim-updatedownload", 5, 0)},
       [] { return FormatText(Tr("IDS_RECUPDDL"), 30); }, 30, true, "BEND_DI2", "BPREV_DI", false, 4},
      {"no documents: full bar, Previous offered", {Message("dim-nodocuments")},
       [] { return std::string(Tr("IDS_RECNODOC")); }, 100, true, "BEND_DI2", "BPREV_ON", true, 3},
      {"given up: the finished message is ignored",
       {Message("dim-reqdocnomoreretry"), Message("dim-documentsfinished")},
       [] { return std::string(Tr("IDS_REQDOCNOMORERETRY")); }, 0, true, "BEND_DI2", "BPREV_ON", true, 3},
      {"a new announcement after giving up, then finished",
       {Message("dim-reqdocnomoreretry"), Message("dim-gettingdocuments", 1), Message("dim-documentsfinished")},
       [] { return std::string(Tr("IDS_RECDOCEND")); }, 0, false, "BEND_ON", "BPREV_DI", false, 4},
      {"installation finished", {Message("dim-autoinstallfinished")},
       [] { return std::string(Tr("IDS_INSTALLFINISHED")); }, 0, false, "BINSTALLFINISHED_ON", "BPREV_DI", false,
       4},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog& d = Start();
    d.onAuthenticate = SucceedAuthentication;
    Run({Type(IDC_EDIT_LOGIN, "a@b.c"), Type(IDC_EDIT_PASSWORD, "pw"), Click(IDC_BTN_NEXT)});
    // The messages are meant for the Install page, so a row that never got there stops here
    // instead of failing on every later check.
    ASSERT_EQ(4, d.Page());
    Run(c.messages);
    const FakeControl* end = fake_->Find(IDC_BTN_END);
    const FakeControl* prev = fake_->Find(IDC_BTN_PREV);
    ASSERT_TRUE(end && prev);
    EXPECT_EQ(c.title(), d.Title());
    EXPECT_EQ(c.progress, fake_->ProgressPosition(IDC_PROGRESS));
    EXPECT_EQ(c.progressShown, fake_->IsVisible(IDC_PROGRESS));
    EXPECT_EQ(c.endImage, end->normalImage);
    // The enabled state is derived from the picture: BEND_DI2 requires a disabled button, any
    // other picture in the table an enabled one.
    EXPECT_EQ(std::string(c.endImage) != "BEND_DI2", end->enabled);
    EXPECT_EQ(c.prevImage, prev->normalImage);
    EXPECT_EQ(c.prevEnabled, prev->enabled);
    EXPECT_EQ(c.page, d.Page());
    // The "pw" typed before the login must be gone once the customer is offered the way back.
    if (c.page == 3) {
      EXPECT_EQ("", fake_->Text(IDC_EDIT_PASSWORD));
    }
    if (std::string(c.endImage) == "BINSTALLFINISHED_ON") {
      EXPECT_EQ("BINSTALLFINISHED_OV", end->hoverImage);
    }
    dialog_.reset();
  }
}

TEST_F(DialogControlsTest, MessageLineBreaksLinesAndFitsItsText) {
  TestDialog& d = Start();
  // The text holds a backslash followed by an n, two characters, which the dialog has to turn into
  // one real line break.
  d.ShowMessage("Erreur\\nencore");
  EXPECT_TRUE(d.MessageShown());
  EXPECT_EQ("Erreur\nencore", d.Message());
  EXPECT_EQ(CRect(175, 260, 575, 260 + 2 * FakeControls::kLineHeight), d.MessageRect());
  // Never below the line's own area.
  d.ShowMessage("1\\n2\\n3\\n4");
  // Four lines get no more than the 40 pixels from 260 to 300, whereas the two lines above set the
  // height themselves.
  EXPECT_EQ(CRect(175, 260, 575, 300), d.MessageRect());
  // A page change clears the line; the error flags stay.
  Run({Click(IDC_BTN_NEXT)});
  EXPECT_FALSE(d.MessageShown());
  EXPECT_TRUE(d.FieldError());
}

TEST_F(DialogControlsTest, TabFollowsTheReadingOrderOfTheShownControls) {
  TestDialog& d = Start();
  // The page gave the keyboard to its first control.
  EXPECT_EQ(IDC_EDIT_LOGIN, fake_->focus);
  // Three moves for three controls: the last one wraps round to the login field, where the focus
  // began, so the backward move below wraps the other way, to Next.
  const int forward[] = {IDC_EDIT_PASSWORD, IDC_BTN_NEXT, IDC_EDIT_LOGIN};
  for (int id : forward) {
    d.MoveFocus(true);
    EXPECT_EQ(id, fake_->focus);
  }
  d.MoveFocus(false);
  EXPECT_EQ(IDC_BTN_NEXT, fake_->focus);
  // Close and Minimise are the window's own, never in the order.
  EXPECT_EQ((std::vector<int>{IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD, IDC_BTN_NEXT}), d.TabOrder());
}

}  // namespace
