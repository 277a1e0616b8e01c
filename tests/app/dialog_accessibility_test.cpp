// What a screen reader is given of each page, in reading order: roles, names, the fields'
// labels, masked passwords, the radios' state and what pressing or choosing through it does.
#include "testkit/dialog_harness.h"

#include <utility>

#include "platform/text_codec.h"

namespace {

const WizardFlow kLoginFlow{false, true};
const WizardFlow kFormFlow{true, false};

using Shown = std::vector<std::pair<AccessibleRole, std::string>>;

Shown Read(const CLauncher2Dlg& d) {
  Shown shown;
  for (const AccessibleItem& item : d.AccessibleItems()) shown.emplace_back(item.role, item.name);
  return shown;
}

const AccessibleItem* Find(const std::vector<AccessibleItem>& items, int id) {
  for (const AccessibleItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

using R = AccessibleRole;

class DialogAccessibilityTest : public DialogTest {};

TEST_F(DialogAccessibilityTest, EachPageInReadingOrder) {
  struct Case {
    const char* name;
    WizardFlow flow;
    int nexts;
    Shown shown;
  } cases[] = {
      {"login page", kLoginFlow, 0,
       {{R::Heading, "Installation"},
        {R::Label, "Saisissez votre email et votre mot de passe dans les champs ci-dessous."},
        {R::Label, "Email"},
        {R::Entry, "Email"},
        {R::Label, "Mot de passe"},
        {R::PasswordText, "Mot de passe"},
        {R::PushButton, "Suivant"},
        {R::PushButton, "R\xC3\xA9" "duire"},
        {R::PushButton, "Fermer"}}},
      {"home page", kFormFlow, 0,
       {{R::Heading, "Bienvenue dans Pellanor"},
        {R::Label, "Texte \xC3\xA0 d\xC3\xA9" "finir, ou \xC3\xA9" "cran \xC3\xA0 supprimer ..."},
        {R::PushButton, "Suivant"},
        {R::PushButton, "R\xC3\xA9" "duire"},
        {R::PushButton, "Fermer"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog d(c.flow);
    ASSERT_TRUE(d.Create());
    EXPECT_EQ(Read(d), c.shown);
  }
}

TEST_F(DialogAccessibilityTest, FieldsNameTheirLabelsAndHidePasswords) {
  TestDialog d(kLoginFlow);
  ASSERT_TRUE(d.Create());
  d.SetItemText(IDC_EDIT_LOGIN, "zo\xE9@exemple.fr");
  d.SetItemText(IDC_EDIT_PASSWORD, "s3cret");
  std::vector<AccessibleItem> items = d.AccessibleItems();
  const AccessibleItem* login = Find(items, IDC_EDIT_LOGIN);
  const AccessibleItem* password = Find(items, IDC_EDIT_PASSWORD);
  ASSERT_TRUE(login && password);
  EXPECT_EQ(login->text, "zo\xC3\xA9@exemple.fr");  // UTF-8 for the bus
  EXPECT_EQ(password->text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  const AccessibleItem* label = Find(items, login->labelledBy);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->role, R::Label);
  EXPECT_EQ(label->name, "Email");
  // Placed where they are drawn: the field at its rectangle, its label left of it.
  EXPECT_EQ(CRect(login->x, login->y, login->x + login->width, login->y + login->height), d.LoginRect());
  EXPECT_LT(label->x, login->x);
  // The red line appears as an alert, after the fields.
  d.ShowMessage(Tr("IDS_ERROR_LG:PWD"));
  items = d.AccessibleItems();
  const AccessibleItem* alert = nullptr;
  size_t alertAt = 0, passwordAt = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].role == R::Alert) alert = &items[i], alertAt = i;
    if (items[i].id == IDC_EDIT_PASSWORD) passwordAt = i;
  }
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->name, "Erreur d'identification : login ou mot de passe incorrect");
  EXPECT_GT(alertAt, passwordAt);
}

TEST_F(DialogAccessibilityTest, RadiosAndButtonsDoWhatAClickDoes) {
  TestDialog d(kFormFlow);
  ASSERT_TRUE(d.Create());
  auto* controls = dynamic_cast<FltkControls*>(d.Controls());
  ASSERT_NE(controls, nullptr);
  // Next through its action: the choice page with its two radios, the form closed.
  EXPECT_TRUE(controls->Activate(IDC_BTN_NEXT));
  EXPECT_EQ(d.Page(), 2);
  std::vector<AccessibleItem> items = d.AccessibleItems();
  const AccessibleItem* code = Find(items, IDC_RADIO_CODE);
  const AccessibleItem* ident = Find(items, IDC_RADIO_IDENT);
  ASSERT_TRUE(code && ident);
  EXPECT_EQ(code->role, R::RadioButton);
  EXPECT_EQ(code->name, Cp1252ToUtf8(Tr("IDS_RADCODE2")));
  EXPECT_TRUE(code->checked);
  EXPECT_FALSE(ident->checked);
  ASSERT_NE(Find(items, IDC_EDIT_LASTNAME), nullptr);
  EXPECT_FALSE(Find(items, IDC_EDIT_LASTNAME)->enabled);
  EXPECT_TRUE(Find(items, IDC_EDIT_CODE)->enabled);
  // Choosing the account radio opens the form's fields, as a click would.
  EXPECT_TRUE(controls->Activate(IDC_RADIO_IDENT));
  items = d.AccessibleItems();
  EXPECT_TRUE(Find(items, IDC_RADIO_IDENT)->checked);
  EXPECT_FALSE(Find(items, IDC_RADIO_CODE)->checked);
  EXPECT_TRUE(Find(items, IDC_EDIT_LASTNAME)->enabled);
  EXPECT_FALSE(Find(items, IDC_EDIT_CODE)->enabled);
  // A disabled or hidden control does nothing.
  d.EnableItem(IDC_BTN_NEXT, false);
  EXPECT_FALSE(controls->Activate(IDC_BTN_NEXT));
  EXPECT_EQ(d.Page(), 2);
  EXPECT_FALSE(controls->Activate(IDC_PROGRESS));
}

}  // namespace
