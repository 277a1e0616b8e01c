// The wizard's pages: the dispatcher, each page's set-up, the validation of the input
// pages and the radio choices of the form page.
#include <algorithm>

#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/message_pump.h"

namespace {

constexpr int kNormalWeight = 400;
constexpr int kNormalHeight = 12;
constexpr int kInstallHeight = 20;
// The red message line under the login fields, above the page buttons.
const CRect kLoginMessageRect(175, 260, 575, 300);

}  // namespace

// --- Control creation -------------------------------------------------------------------

void CLauncher2Dlg::CreateInputField(int id, const CRect& rect, EditKind kind) {
  if (m_controls) m_controls->CreateEdit(id, rect, kind);
}

void CLauncher2Dlg::CreateRadio(int id, const CRect& rect, const char* textKey) {
  m_radioCaptions[id] = Tr(textKey);
  if (m_controls) m_controls->CreateRadio(id, rect, Tr(textKey));
}

void CLauncher2Dlg::OnCommand(int id) {
  if (id == IDC_RADIO_CODE) OnRadioCode();
  else if (id == IDC_RADIO_IDENT) OnRadioIdent();
}

// --- Dispatcher --------------------------------------------------------------------------

void CLauncher2Dlg::OnOK() {
  if (m_bBusy) return;
  if (m_bInstallPage) {
    // A failure or "no documents" page offers only Previous; while the installer works,
    // Enter waits for End.
    if (m_nPage == kAccessKeyPage) {
      if (IsItemEnabled(IDC_BTN_PREV)) GoToPreviousPage();
      return;
    }
    if (!IsItemEnabled(IDC_BTN_END)) return;
  }
  GoToNextPage();
}

void CLauncher2Dlg::GoToNextPage() {
  if (m_bBusy) return;
  // The number past the page being left names what leaving it does (GoToPage).
  m_nPage += 1;
  GoToPage(m_nPage);
}

void CLauncher2Dlg::GoToPreviousPage() {
  if (m_bBusy) return;
  m_nPage -= 1;
  GoToPage(m_nPage);
}

std::vector<int> CLauncher2Dlg::TabOrder() const {
  static const int kIds[] = {IDC_RADIO_CODE, IDC_EDIT_CODE,     IDC_RADIO_IDENT, IDC_EDIT_LASTNAME,
                             IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL, IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD,
                             IDC_BTN_PREV,   IDC_BTN_END,       IDC_BTN_NEXT};
  std::vector<int> order;
  if (!m_controls) return order;
  for (int id : kIds)
    if (m_controls->CanFocus(id)) order.push_back(id);
  // Reading order: by row, then from left to right.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    CRect ra = m_controls->Rect(a), rb = m_controls->Rect(b);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  return order;
}

void CLauncher2Dlg::MoveFocus(bool forward) {
  std::vector<int> order = TabOrder();
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  const int focus = m_controls->FocusedId();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == focus) at = i;
  for (int step = 1; step <= n; ++step) {
    int i = at < 0 ? (forward ? step - 1 : n - step) : ((at + (forward ? step : -step)) % n + n) % n;
    if (m_controls->TakeFocus(order[i])) return;
  }
}

void CLauncher2Dlg::GoToPage(int page) {
  m_bShowMessage = false;
  switch (page) {
    case kHomePage:
      EnterHomePage();
      break;
    case kInputPage:
      EnterInputPage();
      break;
    case kAccessKeyPage:
      OnNextFromInputPage();
      break;
    case kInstallPage:
      OnNextFromAccessKeyPage();
      break;
    case kEndPage:
      if (CanExit()) EndDialog(IDOK);
      break;
    default:
      break;
  }
  if (ItemExists(IDC_EDIT_CODE) && !m_bEnded) GotoDlgCtrl(IDC_EDIT_CODE);
  // A focused control that the page hid leaves the keyboard nowhere: the first control
  // of the page takes it.
  if (!m_bEnded && m_controls) {
    int focus = m_controls->FocusedId();
    if (!focus || !m_controls->CanFocus(focus)) MoveFocus(true);
  }
  Invalidate(true);
}

void CLauncher2Dlg::EnterHomePage() {
  if (m_flow.hasHomeAndForm) {
    SetupHomePage();
  } else {
    // No Home page: the flow starts at the input page.
    m_nPage = kInputPage;
    GoToPage(kInputPage);
  }
}

void CLauncher2Dlg::EnterInputPage() {
  // The login page takes over the texts and hidden controls of the Home page it replaces.
  if (!m_flow.hasHomeAndForm) SetupHomePage();
  if (m_flow.hasHomeAndForm) {
    SetupFormPage();
    OnRadioCode();
  } else if (m_flow.authLoginPassword) {
    SetupLoginPage();
    m_nPage = kInputPage;
  }
}

void CLauncher2Dlg::OnNextFromInputPage() {
  if (!m_strProxy.empty()) {
    SubmitProxyLogin();
    return;
  }
  if (ItemExists(IDC_EDIT_CODE)) m_strCode = GetItemText(IDC_EDIT_CODE);
  if (ItemExists(IDC_EDIT_FIRSTNAME)) {
    m_strMail = GetItemText(IDC_EDIT_MAIL);
    m_strLastName = GetItemText(IDC_EDIT_LASTNAME);
    m_strFirstName = GetItemText(IDC_EDIT_FIRSTNAME);
  }
  if (ItemExists(IDC_EDIT_LOGIN)) {
    m_strLogin = GetItemText(IDC_EDIT_LOGIN);
    m_strPassword = GetItemText(IDC_EDIT_PASSWORD);
  }
  m_bBusy = true;
  BeginServiceWait();
  if (!m_strCode.empty()) {
    m_nPage = kInputPage;
    ClearInputErrors();
    Authenticate(m_strCode, m_strAuthMode, "");
  } else if (!m_strLastName.empty() && !m_strFirstName.empty() && !m_strMail.empty()) {
    // The page number stays past the form either way: the access-key page, or the form
    // again with red labels.
    if (SendFormRequest() == 200) SetupCodePage();
    else m_bFieldError = true;
  } else if (m_strLogin.empty() || m_strPassword.empty()) {
    m_bFieldError = true;
    m_nPage = kInputPage;
  } else {
    m_nPage = kInputPage;
    ClearInputErrors();  // this input is complete: its labels are black again
    Authenticate(m_strLogin, m_strAuthMode, m_strPassword);
  }
  EndBusy();
}

int CLauncher2Dlg::SendFormRequest() {
  m_nFormShopId = m_launcherIni.ReadInt(keys::kLauncherSection, keys::kShopId, 0);
  m_nFormProductId = m_launcherIni.ReadInt(keys::kLauncherSection, keys::kProductId, 0);
  m_strFormLogCode = m_launcherIni.ReadString(keys::kLauncherSection, keys::kLogCode, "");
  return RequestFormAccess(m_nFormShopId, m_nFormProductId, m_strMail, m_strLastName, m_strFirstName,
                           m_strFormLogCode);
}

void CLauncher2Dlg::OnNextFromAccessKeyPage() {
  if (ItemExists(IDC_EDIT_CODE)) m_strCode = GetItemText(IDC_EDIT_CODE);
  m_nPage = kAccessKeyPage;
  if (m_strCode.empty()) {
    m_bKeyError = true;
    return;
  }
  m_bBusy = true;
  BeginServiceWait();
  ClearInputErrors();
  Authenticate(m_strCode, m_strAuthMode, "");
  EndBusy();
}

void CLauncher2Dlg::ClearInputErrors() {
  m_bFieldError = false;
  m_bKeyError = false;
}

void CLauncher2Dlg::BeginServiceWait() {
  if (!m_controls) return;
  m_controls->StartTimer(kWaitShownMs, [this] {
    m_bWaiting = true;
    m_rcWaiting = FittedMessageRect(Tr("IDS_CONNECTING"), kLoginMessageRect);
    m_controls->SetBusyCursor(true);
    // The whole line area: an earlier failure's red line (maybe longer) goes with it.
    InvalidateRect(kLoginMessageRect);
    UpdateWindow();
  });
}

void CLauncher2Dlg::EndServiceWait() {
  if (!m_controls) return;
  m_controls->StopTimer();
  if (!m_bWaiting) return;
  m_bWaiting = false;
  m_controls->SetBusyCursor(false);
  InvalidateRect(m_rcWaiting);
}

void CLauncher2Dlg::EndBusy() {
  EndServiceWait();
  // Presses that reached the display while the request ran are dispatched now, while they
  // still do nothing.
  SettlePendingMessages();
  m_bBusy = false;
}

// --- Page set-ups ----------------------------------------------------------------------------

void CLauncher2Dlg::SetupHomePage() {
  m_bInstallPage = false;
  if (ItemExists(IDC_EDIT_CODE)) {
    ShowItem(IDC_EDIT_CODE, false);
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  ShowItem(IDC_RADIO_CODE, false);
  ShowItem(IDC_RADIO_IDENT, false);
  if (ItemExists(IDC_EDIT_LOGIN) && m_bControlsCreated) {
    ShowItem(IDC_EDIT_LOGIN, false);
    ShowItem(IDC_EDIT_PASSWORD, false);
  }
  ShowItem(IDC_PROGRESS, false);
  ShowItem(IDC_BTN_PREV, false);
  m_strTitle = Tr("IDS_BOLD1");
  m_rcTitle = CRect(150, 120, 600, 140);
  m_strText = Tr("IDS_TEXT1");
  m_rcText = CRect(150, 140, 600, 250);
}

void CLauncher2Dlg::SetupFormPage() {
  m_bInstallPage = false;
  SetBodyFont(kNormalWeight, kNormalHeight);
  if (m_bControlsCreated) {
    ShowItem(IDC_EDIT_CODE, true);
    ShowItem(IDC_EDIT_FIRSTNAME, true);
    ShowItem(IDC_EDIT_LASTNAME, true);
    ShowItem(IDC_EDIT_MAIL, true);
    ShowItem(IDC_RADIO_CODE, true);
    ShowItem(IDC_RADIO_IDENT, true);
  }
  ShowItem(IDC_BTN_END, false);
  ShowItem(IDC_BTN_NEXT, true);
  ShowItem(IDC_BTN_PREV, false);
  ShowItem(IDC_PROGRESS, false);

  CreateRadio(IDC_RADIO_CODE, CRect(180, 50, 550, 70), "IDS_RADCODE2");
  CheckItem(IDC_RADIO_CODE, true);

  CRect code(260, 80, 550, 100);
  CreateInputField(IDC_EDIT_CODE, code, EditKind::Colored);
  if (m_controls) m_controls->SetColors(IDC_EDIT_CODE, RGB(255, 255, 255), RGB(0, 0, 0));
  m_rcCode = code;
  SelectAllText(IDC_EDIT_CODE);

  CreateRadio(IDC_RADIO_IDENT, CRect(180, 115, 550, 135), "IDS_RADIDENT2");
  CheckItem(IDC_RADIO_IDENT, false);
  CheckItem(IDC_RADIO_CODE, true);

  m_strTitle = Tr("IDS_BOLD2");
  m_strText = Tr("IDS_TEXT2");
  m_rcText = CRect(200, 140, 550, 180);

  struct Field {
    int id;
    CRect rect;
    CRect& stored;
  };
  Field fields[] = {
      {IDC_EDIT_LASTNAME, CRect(260, 185, 550, 205), m_rcLastName},
      {IDC_EDIT_FIRSTNAME, CRect(260, 215, 550, 235), m_rcFirstName},
      {IDC_EDIT_MAIL, CRect(260, 245, 550, 265), m_rcMail},
  };
  for (Field& f : fields) {
    CreateInputField(f.id, f.rect, EditKind::Plain);
    f.stored = f.rect;
    SelectAllText(f.id);
  }
  m_bControlsCreated = true;
}

void CLauncher2Dlg::SetupCodePage() {
  m_bInstallPage = false;
  SetBodyFont(kNormalWeight, kNormalHeight);
  if (ItemExists(IDC_EDIT_CODE)) {
    ShowItem(IDC_EDIT_CODE, true);
    EnableItem(IDC_EDIT_CODE, true);
  }
  ShowItem(IDC_BTN_END, false);
  ShowItem(IDC_BTN_NEXT, true);
  if (ItemExists(IDC_EDIT_MAIL)) {
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  if (ItemExists(IDC_RADIO_IDENT)) {
    ShowItem(IDC_RADIO_CODE, false);
    ShowItem(IDC_RADIO_IDENT, false);
  }
  ShowItem(IDC_BTN_PREV, true);
  ShowItem(IDC_PROGRESS, false);
  m_strTitle = Tr("IDS_BOLD3");
  m_rcTitle = CRect(200, 80, 550, 130);
  m_strText = Tr("IDS_TEXT3");
  m_rcText = CRect(200, 130, 550, 170);
  m_rcCode.top = 190;
  m_rcCode.right = 550;
  m_rcCode.bottom = 210;
  m_bKeyError = false;
}

void CLauncher2Dlg::SetupLoginPage() {
  m_bInstallPage = false;
  m_strProxy.clear();
  if (ItemExists(IDC_EDIT_LOGIN) && m_bControlsCreated) {
    ShowItem(IDC_EDIT_LOGIN, true);
    ShowItem(IDC_EDIT_PASSWORD, true);
  }
  ShowItem(IDC_BTN_END, false);
  ShowItem(IDC_BTN_NEXT, true);
  if (m_flow.hasHomeAndForm) {
    ShowItem(IDC_BTN_PREV, true);
    EnableItem(IDC_BTN_PREV, true);
  }
  ShowItem(IDC_PROGRESS, false);
  SetBodyFont(kNormalWeight, kNormalHeight);
  m_strTitle = Tr("IDS_BOLD12");
  m_rcTitle = CRect(175, 80, 575, 130);
  m_strText = Tr("IDS_TEXT12");
  m_rcText.left = 175;
  m_rcText.top = 130;
  m_rcText.bottom = 170;  // the right edge stays where the Home page left it
  CRect login(m_rcText.left + 60, m_rcText.bottom + 20, m_rcText.right, m_rcText.bottom + 40);
  CreateInputField(IDC_EDIT_LOGIN, login, EditKind::Plain);
  m_rcLogin = login;
  SelectAllText(IDC_EDIT_LOGIN);
  CRect password(login.left, login.bottom + 10, login.right, login.bottom + 30);
  CreateInputField(IDC_EDIT_PASSWORD, password, EditKind::Password);
  m_rcPassword = password;
  SelectAllText(IDC_EDIT_PASSWORD);
  m_nPage = kInputPage;
  m_bControlsCreated = true;
}

void CLauncher2Dlg::SetupInstallPage() {
  // The Install page shows the download's own progress from here on.
  EndServiceWait();
  m_bInstallPage = true;
  ShowItem(IDC_EDIT_CODE, false);
  if (ItemExists(IDC_EDIT_MAIL)) {
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  if (ItemExists(IDC_RADIO_CODE)) {
    ShowItem(IDC_RADIO_CODE, false);
    ShowItem(IDC_RADIO_IDENT, false);
  }
  if (ItemExists(IDC_EDIT_LOGIN)) {
    ShowItem(IDC_EDIT_LOGIN, false);
    ShowItem(IDC_EDIT_PASSWORD, false);
  }
  ShowItem(IDC_BTN_PREV, true);
  EnableItem(IDC_BTN_PREV, false);
  ReplaceImage(IDC_BTN_PREV, "BPREV_DI");

  m_rcProgress = CRect(175, 240, 575, 260);
  if (!m_bProgressCreated && !ItemExists(IDC_PROGRESS) && m_controls)
    m_controls->CreateProgress(IDC_PROGRESS, m_rcProgress);
  // Every set-up starts from an empty bar (a "no documents" page left it full).
  SetItemProgress(IDC_PROGRESS, 0);

  if (!m_bLoginUnknown && !m_bBadPassword) {
    ShowItem(IDC_PROGRESS, true);
    EnableItem(IDC_PROGRESS, true);
    ShowItem(IDC_BTN_NEXT, false);
    ShowItem(IDC_BTN_END, true);  // still disabled, with its disabled-look picture
    m_rcMessage = kLoginMessageRect;
    m_strText = Tr("IDS_TEXT4");
    m_rcText.left = 175;
    m_rcText.top = 100;
    m_rcText.bottom = 160;
    SetBodyFont(kBoldWeight, kInstallHeight);
    m_strTitle = Tr("IDS_BOLD4");
    m_rcTitle = CRect(175, 180, 575, 240);
  } else {
    ShowItem(IDC_BTN_PREV, true);
    EnableItem(IDC_BTN_PREV, true);
    ReplaceImage(IDC_BTN_PREV, "BPREV_ON");
    ShowItem(IDC_BTN_NEXT, false);
    ShowItem(IDC_PROGRESS, false);
    m_strText = "ERREUR";
    m_rcText.left = 175;
    m_rcText.top = 100;
    m_rcText.bottom = 160;
    SetBodyFont(kBoldWeight, kInstallHeight);
    m_rcTitle = CRect(175, 180, 575, 240);
    m_strTitle = Tr(m_bLoginUnknown ? "IDS_ERROR_LOGIN" : "IDS_ERROR_PWD");
    m_nPage = kAccessKeyPage;  // Previous leads back to the input page
  }
  m_bProgressCreated = true;
}

// --- Radio choices and the message line ----------------------------------------------------

void CLauncher2Dlg::OnRadioCode() {
  EnableItem(IDC_EDIT_MAIL, false);
  EnableItem(IDC_EDIT_FIRSTNAME, false);
  EnableItem(IDC_EDIT_LASTNAME, false);
  EnableItem(IDC_EDIT_CODE, true);
}

void CLauncher2Dlg::OnRadioIdent() {
  EnableItem(IDC_EDIT_FIRSTNAME, true);
  EnableItem(IDC_EDIT_LASTNAME, true);
  EnableItem(IDC_EDIT_MAIL, true);
  EnableItem(IDC_EDIT_CODE, false);
}

void CLauncher2Dlg::ShowMessage(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  m_strMessage = out;
  m_bShowMessage = true;
  m_rcMessage = FittedMessageRect(m_strMessage, kLoginMessageRect);
}
