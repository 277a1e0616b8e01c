#include "app/wizard_pages.h"

#include "app/format_text.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"

namespace {

constexpr int kNormalWeight = 400;
constexpr int kNormalHeight = 12;
constexpr int kInstallHeight = 20;

}  // namespace

void WizardPages::CreateInputField(int id, const CRect& rect, EditKind kind) {
  if (d_.m_controls) d_.m_controls->CreateEdit(id, rect, kind);
}

void WizardPages::CreateRadio(int id, const CRect& rect, const char* textKey) {
  d_.m_radioCaptions[id] = Tr(textKey);
  if (d_.m_controls) d_.m_controls->CreateRadio(id, rect, Tr(textKey));
}

void WizardPages::SetupHomePage() {
  d_.m_bInstallPage = false;
  if (d_.ItemExists(IDC_EDIT_CODE)) {
    d_.ShowItem(IDC_EDIT_CODE, false);
    d_.ShowItem(IDC_EDIT_FIRSTNAME, false);
    d_.ShowItem(IDC_EDIT_LASTNAME, false);
    d_.ShowItem(IDC_EDIT_MAIL, false);
  }
  d_.ShowItem(IDC_RADIO_CODE, false);
  d_.ShowItem(IDC_RADIO_IDENT, false);
  if (d_.ItemExists(IDC_EDIT_LOGIN) && d_.m_bControlsCreated) {
    d_.ShowItem(IDC_EDIT_LOGIN, false);
    d_.ShowItem(IDC_EDIT_PASSWORD, false);
  }
  d_.ShowItem(IDC_PROGRESS, false);
  d_.ShowItem(IDC_BTN_PREV, false);
  d_.m_strTitle = Tr("IDS_BOLD1");
  d_.m_rcTitle = CRect(150, 120, 600, 140);
  d_.m_strText = Tr("IDS_TEXT1");
  d_.m_rcText = CRect(150, 140, 600, 250);
}

void WizardPages::SetupFormPage() {
  d_.m_bInstallPage = false;
  d_.SetBodyFont(kNormalWeight, kNormalHeight);
  if (d_.m_bControlsCreated) {
    d_.ShowItem(IDC_EDIT_CODE, true);
    d_.ShowItem(IDC_EDIT_FIRSTNAME, true);
    d_.ShowItem(IDC_EDIT_LASTNAME, true);
    d_.ShowItem(IDC_EDIT_MAIL, true);
    d_.ShowItem(IDC_RADIO_CODE, true);
    d_.ShowItem(IDC_RADIO_IDENT, true);
  }
  d_.ShowItem(IDC_BTN_END, false);
  d_.ShowItem(IDC_BTN_NEXT, true);
  d_.ShowItem(IDC_BTN_PREV, false);
  d_.ShowItem(IDC_PROGRESS, false);

  CreateRadio(IDC_RADIO_CODE, CRect(180, 50, 550, 70), "IDS_RADCODE2");
  d_.CheckItem(IDC_RADIO_CODE, true);

  CRect code(260, 80, 550, 100);
  CreateInputField(IDC_EDIT_CODE, code, EditKind::Colored);
  if (d_.m_controls) d_.m_controls->SetColors(IDC_EDIT_CODE, RGB(255, 255, 255), RGB(0, 0, 0));
  d_.m_rcCode = code;
  d_.SelectAllText(IDC_EDIT_CODE);

  CreateRadio(IDC_RADIO_IDENT, CRect(180, 115, 550, 135), "IDS_RADIDENT2");
  d_.CheckItem(IDC_RADIO_IDENT, false);
  d_.CheckItem(IDC_RADIO_CODE, true);

  d_.m_strTitle = Tr("IDS_BOLD2");
  d_.m_strText = Tr("IDS_TEXT2");
  d_.m_rcText = CRect(200, 140, 550, 180);

  struct Field {
    int id;
    CRect rect;
    CRect& stored;
  };
  Field fields[] = {
      {IDC_EDIT_LASTNAME, CRect(260, 185, 550, 205), d_.m_rcLastName},
      {IDC_EDIT_FIRSTNAME, CRect(260, 215, 550, 235), d_.m_rcFirstName},
      {IDC_EDIT_MAIL, CRect(260, 245, 550, 265), d_.m_rcMail},
  };
  for (Field& f : fields) {
    CreateInputField(f.id, f.rect, EditKind::Plain);
    f.stored = f.rect;
    d_.SelectAllText(f.id);
  }
  d_.m_bControlsCreated = true;
}

void WizardPages::SetupCodePage() {
  d_.m_bInstallPage = false;
  d_.SetBodyFont(kNormalWeight, kNormalHeight);
  if (d_.ItemExists(IDC_EDIT_CODE)) {
    d_.ShowItem(IDC_EDIT_CODE, true);
    d_.EnableItem(IDC_EDIT_CODE, true);
  }
  d_.ShowItem(IDC_BTN_END, false);
  d_.ShowItem(IDC_BTN_NEXT, true);
  if (d_.ItemExists(IDC_EDIT_MAIL)) {
    d_.ShowItem(IDC_EDIT_FIRSTNAME, false);
    d_.ShowItem(IDC_EDIT_LASTNAME, false);
    d_.ShowItem(IDC_EDIT_MAIL, false);
  }
  if (d_.ItemExists(IDC_RADIO_IDENT)) {
    d_.ShowItem(IDC_RADIO_CODE, false);
    d_.ShowItem(IDC_RADIO_IDENT, false);
  }
  d_.ShowItem(IDC_BTN_PREV, true);
  d_.ShowItem(IDC_PROGRESS, false);
  d_.m_strTitle = Tr("IDS_BOLD3");
  d_.m_rcTitle = CRect(200, 80, 550, 130);
  d_.m_strText = Tr("IDS_TEXT3");
  d_.m_rcText = CRect(200, 130, 550, 170);
  d_.m_rcCode.top = 190;
  d_.m_rcCode.right = 550;
  d_.m_rcCode.bottom = 210;
  d_.m_bKeyError = false;
}

void WizardPages::SetupLoginPage() {
  d_.m_bInstallPage = false;
  d_.m_strProxy.clear();
  if (d_.ItemExists(IDC_EDIT_LOGIN) && d_.m_bControlsCreated) {
    d_.ShowItem(IDC_EDIT_LOGIN, true);
    d_.ShowItem(IDC_EDIT_PASSWORD, true);
  }
  d_.ShowItem(IDC_BTN_END, false);
  d_.ShowItem(IDC_BTN_NEXT, true);
  if (d_.m_flow.hasHomeAndForm) {
    d_.ShowItem(IDC_BTN_PREV, true);
    d_.EnableItem(IDC_BTN_PREV, true);
  }
  d_.ShowItem(IDC_PROGRESS, false);
  d_.SetBodyFont(kNormalWeight, kNormalHeight);
  d_.m_strTitle = Tr("IDS_BOLD12");
  d_.m_rcTitle = CRect(175, 80, 575, 130);
  d_.m_strText = Tr("IDS_TEXT12");
  d_.m_rcText.left = 175;
  d_.m_rcText.top = 130;
  d_.m_rcText.bottom = 170;  // the right edge stays where the Home page left it
  CRect login(d_.m_rcText.left + 60, d_.m_rcText.bottom + 20, d_.m_rcText.right, d_.m_rcText.bottom + 40);
  CreateInputField(IDC_EDIT_LOGIN, login, EditKind::Plain);
  d_.m_rcLogin = login;
  d_.SelectAllText(IDC_EDIT_LOGIN);
  CRect password(login.left, login.bottom + 10, login.right, login.bottom + 30);
  CreateInputField(IDC_EDIT_PASSWORD, password, EditKind::Password);
  d_.m_rcPassword = password;
  d_.SelectAllText(IDC_EDIT_PASSWORD);
  d_.m_nPage = CLauncher2Dlg::kInputPage;
  d_.m_bControlsCreated = true;
}

void WizardPages::SetupInstallPage() {
  // The Install page shows the download's own progress from here on.
  d_.EndServiceWait();
  d_.m_bInstallPage = true;
  d_.ShowItem(IDC_EDIT_CODE, false);
  if (d_.ItemExists(IDC_EDIT_MAIL)) {
    d_.ShowItem(IDC_EDIT_FIRSTNAME, false);
    d_.ShowItem(IDC_EDIT_LASTNAME, false);
    d_.ShowItem(IDC_EDIT_MAIL, false);
  }
  if (d_.ItemExists(IDC_RADIO_CODE)) {
    d_.ShowItem(IDC_RADIO_CODE, false);
    d_.ShowItem(IDC_RADIO_IDENT, false);
  }
  if (d_.ItemExists(IDC_EDIT_LOGIN)) {
    d_.ShowItem(IDC_EDIT_LOGIN, false);
    d_.ShowItem(IDC_EDIT_PASSWORD, false);
  }
  d_.ShowItem(IDC_BTN_PREV, true);
  d_.EnableItem(IDC_BTN_PREV, false);
  d_.ReplaceImage(IDC_BTN_PREV, "BPREV_DI");

  d_.m_rcProgress = CRect(175, 240, 575, 260);
  if (!d_.m_bProgressCreated && !d_.ItemExists(IDC_PROGRESS) && d_.m_controls)
    d_.m_controls->CreateProgress(IDC_PROGRESS, d_.m_rcProgress);
  // Every set-up starts from an empty bar (a "no documents" page left it full).
  d_.SetItemProgress(IDC_PROGRESS, 0);

  if (!d_.m_bLoginUnknown && !d_.m_bBadPassword) {
    d_.ShowItem(IDC_PROGRESS, true);
    d_.EnableItem(IDC_PROGRESS, true);
    d_.ShowItem(IDC_BTN_NEXT, false);
    d_.ShowItem(IDC_BTN_END, true);  // still disabled, with its disabled-look picture
    d_.m_rcMessage = kLoginMessageRect;
    d_.m_strText = Tr("IDS_TEXT4");
    d_.m_rcText.left = 175;
    d_.m_rcText.top = 100;
    d_.m_rcText.bottom = 160;
    d_.SetBodyFont(kBoldWeight, kInstallHeight);
    d_.m_strTitle = Tr("IDS_BOLD4");
    d_.m_rcTitle = CRect(175, 180, 575, 240);
  } else {
    d_.ShowItem(IDC_BTN_PREV, true);
    d_.EnableItem(IDC_BTN_PREV, true);
    d_.ReplaceImage(IDC_BTN_PREV, "BPREV_ON");
    d_.ShowItem(IDC_BTN_NEXT, false);
    d_.ShowItem(IDC_PROGRESS, false);
    d_.m_strText = "ERREUR";
    d_.m_rcText.left = 175;
    d_.m_rcText.top = 100;
    d_.m_rcText.bottom = 160;
    d_.SetBodyFont(kBoldWeight, kInstallHeight);
    d_.m_rcTitle = CRect(175, 180, 575, 240);
    d_.m_strTitle = Tr(d_.m_bLoginUnknown ? "IDS_ERROR_LOGIN" : "IDS_ERROR_PWD");
    d_.m_nPage = CLauncher2Dlg::kAccessKeyPage;  // Previous leads back to the input page
  }
  d_.m_bProgressCreated = true;
}

void WizardPages::SetupProxyLoginPage(const std::string& proxy, bool refused) {
  SetupLoginPage();
  d_.m_strProxy = proxy;
  d_.m_strText = FormatText(Tr("IDS_PROXY_LOGIN"), proxy.c_str());
  // The customer's own login and password wait in d_.m_strLogin and d_.m_strPassword.
  d_.SetItemText(IDC_EDIT_LOGIN, "");
  d_.SetItemText(IDC_EDIT_PASSWORD, "");
  if (refused) d_.ShowMessage(Tr("IDS_PROXY_LOGIN_REFUSED"));
  d_.GotoDlgCtrl(IDC_EDIT_LOGIN);
}
