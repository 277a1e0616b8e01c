// The wizard's pages: the dispatcher, each page's set-up, the validation of the input
// pages and the radio choices of the form page.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Secret_Input.H>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/launcher2_dlg.h"
#include "app/transparent_radio.h"

#include <algorithm>
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/message_pump.h"
#include "platform/text_codec.h"

namespace {

constexpr int kNormalWeight = 400;
constexpr int kNormalHeight = 12;
constexpr int kInstallHeight = 20;
constexpr Fl_Color kProgressTrack = 0xDDE6EA00;
constexpr Fl_Color kProgressBar = 0x1A8B9C00;
// The red message line under the login fields, above the page buttons.
const CRect kLoginMessageRect(175, 260, 575, 300);

// Widget labels parse "@" as the start of a symbol; a text shows it as it is.
std::string LabelText(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; ++p) {
    out += *p;
    if (*p == '@') out += '@';
  }
  return Cp1252ToUtf8(out);
}

}  // namespace

// --- Control creation -------------------------------------------------------------------

void CLauncher2Dlg::CreateInputField(Fl_Input*& field, int id, const CRect& rect, bool masked) {
  if (field) {
    MoveItem(id, rect);
    return;
  }
  if (!m_pWindow) return;
  field = masked ? new Fl_Secret_Input(rect.left, rect.top, rect.Width(), rect.Height())
                 : new Fl_Input(rect.left, rect.top, rect.Width(), rect.Height());
  field->box(FL_FLAT_BOX);
  field->color(ToFlColor(kWindowColor));
  field->textfont(kBodyFont);
  field->textsize(kControlFontSize);
  m_pWindow->add(field);
}

void CLauncher2Dlg::CreateRadio(TransparentRadio*& radio, int id, const CRect& rect, const char* textKey) {
  if (radio) {
    MoveItem(id, rect);
    return;
  }
  if (!m_pWindow) return;
  radio = new TransparentRadio(rect.left, rect.top, rect.Width(), rect.Height());
  radio->copy_label(LabelText(Tr(textKey)).c_str());
  radio->labelfont(kBodyFont);
  radio->labelsize(kControlFontSize);
  radio->callback(
      [](Fl_Widget* widget, void* data) {
        auto* dlg = static_cast<CLauncher2Dlg*>(data);
        if (widget == dlg->m_radioCode) dlg->OnRadioCode();
        else if (widget == dlg->m_radioIdent) dlg->OnRadioIdent();
      },
      this);
  m_pWindow->add(radio);
}

// --- Dispatcher --------------------------------------------------------------------------

void CLauncher2Dlg::OnOK() {
  if (m_bBusy) return;
  if (m_bInstallPage) {
    // A failure or "no documents" page offers only Previous; while the installer works,
    // Enter waits for End.
    if (m_nPage == 3) {
      if (IsItemEnabled(IDC_BTN_PREV)) GoToPreviousPage();
      return;
    }
    if (!IsItemEnabled(IDC_BTN_END)) return;
  }
  m_nPage += 1;
  GoToPage(m_nPage);
}

void CLauncher2Dlg::GoToPreviousPage() {
  if (m_bBusy) return;
  m_nPage -= 1;
  GoToPage(m_nPage);
}

std::vector<Fl_Widget*> CLauncher2Dlg::TabOrder() const {
  static const int kIds[] = {IDC_RADIO_CODE, IDC_EDIT_CODE,     IDC_RADIO_IDENT, IDC_EDIT_LASTNAME,
                             IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL, IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD,
                             IDC_BTN_PREV,   IDC_BTN_END,       IDC_BTN_NEXT};
  std::vector<Fl_Widget*> order;
  for (int id : kIds) {
    Fl_Widget* w = GetDlgItem(id);
    if (w && w->visible_r() && w->active_r()) order.push_back(w);
  }
  // Reading order: by row, then from left to right.
  std::stable_sort(order.begin(), order.end(), [](const Fl_Widget* a, const Fl_Widget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  return order;
}

void CLauncher2Dlg::MoveFocus(bool forward) {
  std::vector<Fl_Widget*> order = TabOrder();
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == Fl::focus()) at = i;
  for (int step = 1; step <= n; ++step) {
    int i = at < 0 ? (forward ? step - 1 : n - step) : ((at + (forward ? step : -step)) % n + n) % n;
    Fl_Widget* w = order[i];
    auto* button = dynamic_cast<SkinButton*>(w);
    bool taken = button ? button->TakeKeyboardFocus() : w->take_focus() != 0;
    if (taken) {
      if (auto* input = dynamic_cast<Fl_Input*>(w)) input->position(input->size(), 0);
      return;
    }
  }
}

void CLauncher2Dlg::GoToPage(int page) {
  m_bShowMessage = false;
  switch (page) {
    case 1:
      if (m_flow.hasHomeAndForm) {
        SetupHomePage();
      } else {
        m_nPage = 2;
        GoToPage(2);
      }
      break;
    case 2:
      if (!m_flow.hasHomeAndForm) SetupHomePage();
      if (m_flow.hasHomeAndForm) {
        SetupFormPage();
        OnRadioCode();
      } else if (m_flow.authLoginPassword) {
        SetupLoginPage();
        m_nPage = 2;
      }
      break;
    case 3: {
      // Validation of the first input page.
      if (m_editCode) m_strCode = GetItemText(IDC_EDIT_CODE);
      if (m_editFirstName) {
        m_strMail = GetItemText(IDC_EDIT_MAIL);
        m_strLastName = GetItemText(IDC_EDIT_LASTNAME);
        m_strFirstName = GetItemText(IDC_EDIT_FIRSTNAME);
      }
      if (m_editLogin) {
        m_strLogin = GetItemText(IDC_EDIT_LOGIN);
        m_strPassword = GetItemText(IDC_EDIT_PASSWORD);
      }
      m_bBusy = true;
      if (!m_strCode.empty()) {
        m_nPage -= 1;
        ClearInputErrors();
        Authenticate(m_strCode, m_strAuthMode, "");
      } else if (!m_strLastName.empty() && !m_strFirstName.empty() && !m_strMail.empty()) {
        m_nFormShopId = m_launcherIni.ReadInt(keys::kLauncherSection, keys::kShopId, 0);
        m_nFormProductId = m_launcherIni.ReadInt(keys::kLauncherSection, keys::kProductId, 0);
        m_strFormLogCode = m_launcherIni.ReadString(keys::kLauncherSection, keys::kLogCode, "");
        int status = RequestFormAccess(m_nFormShopId, m_nFormProductId, m_strMail, m_strLastName, m_strFirstName,
                                       m_strFormLogCode);
        // Page 3 either way: the access-key page, or the form again with red labels.
        if (status == 200) SetupCodePage();
        else m_bFieldError = true;
      } else if (m_strLogin.empty() || m_strPassword.empty()) {
        m_bFieldError = true;
        m_nPage -= 1;
      } else {
        m_nPage -= 1;
        ClearInputErrors();  // this input is complete: its labels are black again
        Authenticate(m_strLogin, m_strAuthMode, m_strPassword);
      }
      EndBusy();
      break;
    }
    case 4:
      // Validation of the access-key page.
      if (m_editCode) m_strCode = GetItemText(IDC_EDIT_CODE);
      if (!m_strCode.empty()) {
        m_nPage -= 1;
        m_bBusy = true;
        ClearInputErrors();
        Authenticate(m_strCode, m_strAuthMode, "");
        EndBusy();
      } else {
        m_bKeyError = true;
        m_nPage -= 1;
      }
      break;
    case 5:
      if (CanExit()) EndDialog(IDOK);
      break;
    default:
      break;
  }
  if (m_editCode && !m_bEnded) GotoDlgCtrl(IDC_EDIT_CODE);
  // A focused control that the page hid leaves the keyboard nowhere: the first control
  // of the page takes it.
  Fl_Widget* focus = Fl::focus();
  if (!m_bEnded && (!focus || !focus->visible_r() || !focus->active_r())) MoveFocus(true);
  Invalidate(true);
}

void CLauncher2Dlg::ClearInputErrors() {
  m_bFieldError = false;
  m_bKeyError = false;
}

void CLauncher2Dlg::EndBusy() {
  // Presses that reached the display while the request ran are dispatched now, while they
  // still do nothing.
  SettlePendingMessages();
  m_bBusy = false;
}

// --- Page set-ups ----------------------------------------------------------------------------

void CLauncher2Dlg::SetupHomePage() {
  m_bInstallPage = false;
  if (m_editCode) {
    ShowItem(IDC_EDIT_CODE, false);
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  ShowItem(IDC_RADIO_CODE, false);
  ShowItem(IDC_RADIO_IDENT, false);
  if (m_editLogin && m_bControlsCreated) {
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

  CreateRadio(m_radioCode, IDC_RADIO_CODE, CRect(180, 50, 550, 70), "IDS_RADCODE2");
  if (m_radioCode) m_radioCode->setonly();

  CRect code(260, 80, 550, 100);
  if (!m_editCode && m_pWindow) {
    m_editCode = new ColorEdit(code.left, code.top, code.Width(), code.Height());
    m_editCode->textfont(kBodyFont);
    m_editCode->textsize(kControlFontSize);
    m_pWindow->add(m_editCode);
  } else {
    MoveItem(IDC_EDIT_CODE, code);
  }
  if (m_editCode) {
    m_editCode->SetBackgroundColor(RGB(255, 255, 255));
    m_editCode->SetForegroundColor(RGB(0, 0, 0));
  }
  m_rcCode = code;
  SelectAllText(IDC_EDIT_CODE);

  CreateRadio(m_radioIdent, IDC_RADIO_IDENT, CRect(180, 115, 550, 135), "IDS_RADIDENT2");
  if (m_radioIdent) m_radioIdent->value(0);
  if (m_radioCode) m_radioCode->setonly();

  m_strTitle = Tr("IDS_BOLD2");
  m_strText = Tr("IDS_TEXT2");
  m_rcText = CRect(200, 140, 550, 180);

  struct Field {
    Fl_Input*& field;
    int id;
    CRect rect;
    CRect& stored;
  };
  Field fields[] = {
      {m_editLastName, IDC_EDIT_LASTNAME, CRect(260, 185, 550, 205), m_rcLastName},
      {m_editFirstName, IDC_EDIT_FIRSTNAME, CRect(260, 215, 550, 235), m_rcFirstName},
      {m_editMail, IDC_EDIT_MAIL, CRect(260, 245, 550, 265), m_rcMail},
  };
  for (Field& f : fields) {
    CreateInputField(f.field, f.id, f.rect, false);
    f.stored = f.rect;
    SelectAllText(f.id);
  }
  m_bControlsCreated = true;
}

void CLauncher2Dlg::SetupCodePage() {
  m_bInstallPage = false;
  SetBodyFont(kNormalWeight, kNormalHeight);
  if (m_editCode) {
    ShowItem(IDC_EDIT_CODE, true);
    EnableItem(IDC_EDIT_CODE, true);
  }
  ShowItem(IDC_BTN_END, false);
  ShowItem(IDC_BTN_NEXT, true);
  if (m_editMail) {
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  if (m_radioIdent) {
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
  if (m_editLogin && m_bControlsCreated) {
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
  CreateInputField(m_editLogin, IDC_EDIT_LOGIN, login, false);
  m_rcLogin = login;
  SelectAllText(IDC_EDIT_LOGIN);
  CRect password(login.left, login.bottom + 10, login.right, login.bottom + 30);
  CreateInputField(m_editPassword, IDC_EDIT_PASSWORD, password, true);
  m_rcPassword = password;
  SelectAllText(IDC_EDIT_PASSWORD);
  m_nPage = 2;
  m_bControlsCreated = true;
}

void CLauncher2Dlg::SetupInstallPage() {
  m_bInstallPage = true;
  ShowItem(IDC_EDIT_CODE, false);
  if (m_editMail) {
    ShowItem(IDC_EDIT_FIRSTNAME, false);
    ShowItem(IDC_EDIT_LASTNAME, false);
    ShowItem(IDC_EDIT_MAIL, false);
  }
  if (m_radioCode) {
    ShowItem(IDC_RADIO_CODE, false);
    ShowItem(IDC_RADIO_IDENT, false);
  }
  if (m_editLogin) {
    ShowItem(IDC_EDIT_LOGIN, false);
    ShowItem(IDC_EDIT_PASSWORD, false);
  }
  ShowItem(IDC_BTN_PREV, true);
  EnableItem(IDC_BTN_PREV, false);
  ReplaceImage(m_pBtnPrev, "BPREV_DI");

  m_rcProgress = CRect(175, 240, 575, 260);
  if (!m_bProgressCreated && !m_progress && m_pWindow) {
    m_progress = new Fl_Progress(m_rcProgress.left, m_rcProgress.top, m_rcProgress.Width(), m_rcProgress.Height());
    m_progress->box(FL_FLAT_BOX);
    m_progress->color(kProgressTrack);
    m_progress->selection_color(kProgressBar);
    m_progress->minimum(0);
    m_progress->maximum(100);
    m_pWindow->add(m_progress);
  }
  // Every set-up starts from an empty bar (a "no documents" page left it full).
  if (m_progress) {
    m_progress->minimum(0);
    m_progress->maximum(100);
    m_progress->value(0);
  }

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
    ReplaceImage(m_pBtnPrev, "BPREV_ON");
    ShowItem(IDC_BTN_NEXT, false);
    ShowItem(IDC_PROGRESS, false);
    m_strText = "ERREUR";
    m_rcText.left = 175;
    m_rcText.top = 100;
    m_rcText.bottom = 160;
    SetBodyFont(kBoldWeight, kInstallHeight);
    m_rcTitle = CRect(175, 180, 575, 240);
    m_strTitle = Tr(m_bLoginUnknown ? "IDS_ERROR_LOGIN" : "IDS_ERROR_PWD");
    m_nPage = 3;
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
