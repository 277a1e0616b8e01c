// The dialog's logic, the same on every window system: its life (construction, start-up,
// closing), the page dispatcher and its handlers, the login's outcome as a page, the
// installer's messages, the image buttons' callbacks and the control vocabulary (by id)
// over its controls. The window system's part is in launcher2_dlg_fltk.cpp
// (app/win32/launcher2_dlg_win32.cpp); the page set-ups are in wizard_pages.cpp, the
// login's steps in login_attempt.cpp.
#include "app/launcher2_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "app/dialog_accessibility.h"
#include "app/dialog_skin.h"
#include "app/focus_order.h"
#include "app/format_text.h"
#include "app/installer_messages.h"
#include "app/launcher2_dlg_auto_proxy.h"
#include "app/login_attempt.h"
#include "app/network_start.h"
#include "app/page_content_painter.h"
#include "app/run_temp_folder.h"
#include "app/wizard_pages.h"
#include "build_config.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/crypto.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/named_messages.h"
#include "platform/proxy_login.h"
#include "platform/user_folders.h"
#include "service/server_directory.h"
#include "support/log_channel.h"

namespace {

constexpr const char* kInstallerName = "_launcher_PellanorAutoInstall.exe";
constexpr const char* kAuthMode = "pln";
constexpr int kShopId = 2;
constexpr const char* kLocalisationBaseName = "PellanorLauncher";
constexpr const char* kLocalisationColumn = LAUNCHER_LOCALISATION_COLUMN;  // the shop's column

}  // namespace

CLauncher2Dlg::CLauncher2Dlg(const WizardFlow& flow, std::unique_ptr<DialogControls> controls)
    : m_controls(std::move(controls)), m_flow(flow) {
  // The requests of this dialog may wait (an earlier dialog of the process may have ended
  // them).
  AllowWaits();
  // The face picture and the fonts get ready while the window is set up.
  m_warmup.Start("IDR_BACKGR1", FaceFillRgb());
  m_hIcon = LoadSkinImage(IDR_MAINFRAME, "ICON");
  m_strAuthMode = kAuthMode;
  m_nShopId = kShopId;
  // launcher.ini in the program's own folder, one file only.
  m_launcherIni.SetBaseFolder(Layout().ProgramFolder.c_str());
  m_launcherIni.singleFile = 1;
  m_launcherIni.SetFileName(keys::kLauncherIni);
  // Creation failures of the temporary folders are left to the steps that need them.
  RunTempFolder& folder = TheRunTempFolder();
  // Runs that were killed left their folders (each with an installer): they go now.
  if (folder.Create(Layout().UserDataFolder, static_cast<long long>(std::time(nullptr)))) RemoveLeftRunFolders(folder);
  m_strInstallerName = kInstallerName;
  m_strInstallerPath = folder.Path() + m_strInstallerName;
  m_strTempFolder = folder.Path();
  m_logFont = StockDialogFont();
}

void CLauncher2Dlg::AfterFirstPaint() {
  InstallMessageHandler();
  FormDirectory();
}

ServerDirectory& CLauncher2Dlg::FormDirectory() {
  if (!m_directory) {
    m_directory = std::make_unique<ServerDirectory>();
    EndUnlessNetworkStarted(*m_directory);
  }
  return *m_directory;
}

CLauncher2Dlg::~CLauncher2Dlg() {
  // An installer still running would outlive the wizard that follows it; its end is no
  // news any more. (Unless the session ends: it ends the installer itself, and not
  // half-way through.)
  m_installer.Stop(m_bLeaveInstaller);
  // The message hook calls back into this dialog.
  if (m_bMessagesHooked) InstallNamedMessageHandler({});
  // Proxy logins typed into this wizard live no longer than it.
  ForgetProxyLogins();
  // A proxy outliving the dialog must not reach it any more.
  if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
  m_skin.Release();
  if (m_directory) m_directory->Disconnect();
  // The buttons with their images; the other controls go with the window.
  m_controls.reset();
  // The installer file and, when it is then empty, its folder: only inside the private
  // folder this run made, never through a name that may lead elsewhere.
  if (TheRunTempFolder().RemoveFile(m_strInstallerName)) rmdir(m_strTempFolder.c_str());
  DestroyWindow();
  AllowWaits();
}

void CLauncher2Dlg::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
  HideWindow();
  // A request waiting underneath (this is called from its message dispatch) ends now, and
  // nothing more is sent: the session closes as its owner unwinds.
  CancelWaits();
}

bool CLauncher2Dlg::CanExit() {
  // An automation client still holds the dialog: hide it rather than close it.
  if (m_pAutoProxy) {
    HideWindow();
    return false;
  }
  return true;
}

void CLauncher2Dlg::OnClose() {
  // Ending the wizard ends the installer with it: never half-way through by a slip.
  if (!ConfirmQuit()) return;
  if (!CanExit()) return;
  // The default handling of a close request ends a dialog with the cancel result.
  EndDialog(IDCANCEL);
}

void CLauncher2Dlg::OnCancel() {
  if (!ConfirmQuit()) return;
  CloseWizard();
}

void CLauncher2Dlg::EndBySignal() {
  m_bLeaveInstaller = true;
  CloseWizard();
}

void CLauncher2Dlg::CloseWizard() {
  if (!CanExit()) return;
  EndDialog(IDCANCEL);
}

bool CLauncher2Dlg::ConfirmQuit() {
  if (!m_installer.Process().IsRunning()) return true;
  return AskYesNo(Tr("IDS_TASKTITLE"), Tr("IDS_CONFIRM_QUIT"), Tr("IDS_CONFIRM_YES"), Tr("IDS_CONFIRM_NO"));
}

// --- Start-up and the image buttons -------------------------------------------------------

bool CLauncher2Dlg::OnInitDialog() {
  // What the controls report that is no button click (a radio chosen).
  if (m_controls) m_controls->SetCommandHandler([this](int id) { OnCommand(id); });
  // The window's icons were set as the window was built; controls draw over the face.
  TheLocalisationTable().Load(kLocalisationBaseName, kLocalisationColumn, true, IDR_LOCALISATION);
  m_skin.Load(m_warmup);
  if (m_controls) DialogSkin::CreateButtons(*m_controls, this);
  // End starts disabled and hidden, with its disabled-look picture as normal image.
  if (ItemExists(IDC_BTN_END)) {
    EnableItem(IDC_BTN_END, false);
    ReplaceImage(IDC_BTN_END, "BEND_DI2");
    ShowItem(IDC_BTN_END, false);
  }
  m_logFont = StockDialogFont();
  Invalidate();
  m_nPage = kHomePage;
  GoToPage(kHomePage);
  return true;
}

// --- Button callbacks ----------------------------------------------------------------------

int CLauncher2Dlg::OnNextButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    dlg->GoToNextPage();
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(IDC_BTN_NEXT));
  }
  return 0;
}

int CLauncher2Dlg::OnPrevButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    if (dlg->IsItemEnabled(IDC_BTN_PREV)) dlg->GoToPreviousPage();
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(IDC_BTN_PREV));
  }
  return 0;
}

int CLauncher2Dlg::OnCancelButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  if (kind == LeftUp) static_cast<CLauncher2Dlg*>(context)->OnCancel();
  return 0;
}

int CLauncher2Dlg::OnMinimizeButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  // Minimising only puts the wizard aside: a running installation goes on.
  if (kind == LeftUp) static_cast<CLauncher2Dlg*>(context)->OnMinimize();
  return 0;
}

// --- Control vocabulary ------------------------------------------------------------------
// A control that does not exist (not created yet, or no window) is skipped.

bool CLauncher2Dlg::ItemExists(int id) const { return m_controls && m_controls->Exists(id); }

void CLauncher2Dlg::ShowItem(int id, bool show) {
  if (m_controls) m_controls->Show(id, show);
}

void CLauncher2Dlg::EnableItem(int id, bool enable) {
  if (m_controls) m_controls->Enable(id, enable);
}

bool CLauncher2Dlg::IsItemVisible(int id) const { return m_controls && m_controls->IsVisible(id); }

bool CLauncher2Dlg::IsItemEnabled(int id) const { return m_controls && m_controls->IsEnabled(id); }

CRect CLauncher2Dlg::ItemRect(int id) const { return m_controls ? m_controls->Rect(id) : CRect(); }

std::string CLauncher2Dlg::GetItemText(int id) const { return m_controls ? m_controls->Text(id) : std::string(); }

void CLauncher2Dlg::SetItemText(int id, const std::string& text) {
  if (m_controls) m_controls->SetText(id, text);
}

void CLauncher2Dlg::SelectAllText(int id) {
  if (m_controls) m_controls->SelectAll(id);
}

void CLauncher2Dlg::SetItemProgress(int id, int position) {
  if (m_controls) m_controls->SetProgress(id, position);
}

void CLauncher2Dlg::CheckItem(int id, bool checked) {
  if (m_controls) m_controls->SetCheck(id, checked);
}

void CLauncher2Dlg::GotoDlgCtrl(int id) {
  if (m_controls) m_controls->TakeFocus(id);
}

void CLauncher2Dlg::ReplaceImage(int id, const char* normalName, const char* hoverName) {
  if (id == IDC_BTN_END) m_bEndShowsFinished = std::string(normalName).rfind("BINSTALLFINISHED", 0) == 0;
  if (m_controls) m_controls->SetImages(id, normalName, hoverName);
}

void CLauncher2Dlg::Invalidate(bool /*erase*/) {
  // The paint handler always repaints the whole face, so erasing changes nothing.
  if (m_controls) m_controls->Invalidate();
}

void CLauncher2Dlg::InvalidateRect(const CRect& rect) {
  if (m_controls) m_controls->InvalidateRect(rect);
}

void CLauncher2Dlg::UpdateWindow() {
  if (m_controls) m_controls->UpdateWindow();
}

void CLauncher2Dlg::SetWindowText(const std::string& text) {
  if (m_controls) m_controls->SetWindowText(text);
}

void CLauncher2Dlg::SetBodyFont(int weight, int height) {
  m_logFont.lfWeight = weight;
  m_logFont.lfHeight = height;
}

PageView CLauncher2Dlg::View() const {
  PageView v;
  v.page = m_nPage;
  v.title = m_strTitle, v.text = m_strText, v.message = m_strMessage;
  v.titleRect = m_rcTitle, v.textRect = m_rcText, v.messageRect = m_rcMessage, v.waitingRect = m_rcWaiting;
  v.codeRect = m_rcCode, v.lastNameRect = m_rcLastName, v.firstNameRect = m_rcFirstName, v.mailRect = m_rcMail;
  v.loginRect = m_rcLogin, v.passwordRect = m_rcPassword, v.progressRect = m_rcProgress;
  v.bodyFont = m_logFont;
  v.keyError = m_bKeyError, v.fieldError = m_bFieldError;
  v.showMessage = m_bShowMessage, v.waiting = m_bWaiting, v.installPage = m_bInstallPage;
  v.proxyLogin = !m_strProxy.empty();
  v.endShowsFinished = m_bEndShowsFinished;
  v.radioCaptions = m_radioCaptions;
  return v;
}

bool CLauncher2Dlg::PaintPageContent(PagePainter& painter) {
  const PageView view = View();
  return PageContentPainter(view, m_controls.get(), painter).Paint();
}

std::vector<AccessibleItem> CLauncher2Dlg::AccessibleItems() const {
  if (!m_controls) return {};
  const PageView view = View();
  return DialogAccessibility(view, *m_controls).Items();
}

CRect CLauncher2Dlg::FittedMessageRect(const std::string& text, const CRect& area) const {
  // Measured as the paint handler lays it out, in the body font it selects.
  int h = m_controls ? m_controls->WrappedTextHeight(text, m_logFont, area.Width()) : 0;
  int bottom = area.top + h;
  return CRect(area.left, area.top, area.right, bottom < area.bottom ? bottom : area.bottom);
}

// --- The installer and its messages --------------------------------------------------------

namespace {

constexpr const char* kShellParameters = "-openlastPLN";
constexpr const char* kOpenFailedText = "une erreur c'est produite";

// The failure form of the Install page: the title where the login page has its own, the
// reason below it, never lower than the page buttons' row minus a margin.
const CRect kFailureTitleRect(175, 80, 575, 130);
const CRect kFailureMessageArea(175, 130, 575, 290);
constexpr int kFailureWeight = 400;
constexpr int kFailureHeight = 12;

}  // namespace

bool CLauncher2Dlg::StartInstaller(const SealedProgram& program, const std::vector<std::string>& argv,
                                   std::string* error) {
  return m_installer.Start(program, argv, m_strTempFolder, [this] { OnInstallerEnded(); }, error);
}

void CLauncher2Dlg::OnInstallerEnded() {
  // What the installer sent before it ended is handled first: a report of its outcome may
  // still be on its way through the display server.
  SettlePendingMessages();
  m_installer.EndFollowing();
  const std::string how = ExitDescription(m_installer.Process());
  if (m_bEnded) return;
  if (m_installer.Reported()) {
    LogChannel(LOG_DEBUGGER).WriteLine("Installer ended after its report: %s", how.c_str());
    return;
  }
  LogChannel(LOG_SYSTEM_WARNING).WriteLine("Installer stopped before the end: %s", how.c_str());
  ShowInstallFailureText(FormatText(Tr("IDS_INSTALLER_STOPPED"), m_installer.Process().ExitCode()));
}

bool CLauncher2Dlg::OnNamedMessage(const char* name, long p1, long p2) {
  if (m_installer.IsForeign(name)) return true;  // consumed, and nothing changes
  return WindowProc(name, p1, p2);
}

bool CLauncher2Dlg::WindowProc(const char* name, long p1, long p2) {
  return InstallerMessages(*this).Handle(name, p1, p2);
}

void CLauncher2Dlg::InstallMessageHandler() {
  if (!MarkForMessages()) return;
  InstallerSession::RegisterMessageNames();
  InstallNamedMessageHandler([this](const char* name, long p1, long p2) { return OnNamedMessage(name, p1, p2); });
  m_bMessagesHooked = true;
}

void CLauncher2Dlg::OfferAnotherTry() {
  ShowItem(IDC_BTN_PREV, true);
  EnableItem(IDC_BTN_PREV, true);
  ReplaceImage(IDC_BTN_PREV, "BPREV_ON");
  m_strCode.clear();
  if (ItemExists(IDC_EDIT_CODE)) SetItemText(IDC_EDIT_CODE, "");
  if (ItemExists(IDC_EDIT_PASSWORD)) SetItemText(IDC_EDIT_PASSWORD, "");
  m_bKeyError = false;
  m_bFieldError = false;
  m_nPage = kAccessKeyPage;  // Previous goes back to the input page
}

void CLauncher2Dlg::ShowInstallFailure(const char* key) { ShowInstallFailureText(Tr(key)); }

void CLauncher2Dlg::ShowInstallFailureText(const std::string& text) {
  // The page says what happened: its own title, no progress, and the reason in the body
  // font of the login page, in a block that fits the text above the page buttons.
  m_strTitle = Tr("IDS_INSTALL_FAILED");
  m_rcTitle = kFailureTitleRect;
  m_strText.clear();
  ShowItem(IDC_PROGRESS, false);
  ShowItem(IDC_BTN_END, false);  // nothing will run that End could follow
  SetBodyFont(kFailureWeight, kFailureHeight);
  ShowMessage(text);
  m_rcMessage = FittedMessageRect(m_strMessage, kFailureMessageArea);
  OfferAnotherTry();
  Invalidate();
  UpdateWindow();
}

int CLauncher2Dlg::OnEndButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    BroadcastNamedMessage(kReaderQuit, 0, 0);
    // End follows the installer's own report that it is done: nothing to confirm.
    if (dlg->m_flow.authLoginPassword) {
      dlg->CloseWizard();
    } else {
      // The installer itself opens the last document: started once more from the image that
      // was verified, never from the file on disk. It outlives the wizard.
      std::string error = "no verified installer";
      ChildProcess reader;
      if (dlg->m_verifiedInstaller.IsSealed() &&
          reader.Start(dlg->m_verifiedInstaller, {dlg->m_strInstallerName, kShellParameters}, dlg->m_strTempFolder,
                       &error)) {
        dlg->CloseWizard();
      } else {
        LogChannel(LOG_DEBUGGER).WriteLine("End: the Reader could not be opened: %s", error.c_str());
        dlg->m_strText = kOpenFailedText;
        dlg->Invalidate();
      }
    }
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(IDC_BTN_END));
  }
  return 0;
}

// --- Pages: the dispatcher, focus, service waits, radios and the message line --------------

namespace {

void Wipe(std::string& text) {
  if (!text.empty()) SecureZero(&text[0], text.size());
  text.clear();
}

}  // namespace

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
  return m_controls ? FocusableInReadingOrder(*m_controls) : std::vector<int>();
}

void CLauncher2Dlg::MoveFocus(bool forward) {
  if (m_controls) MoveFocusInReadingOrder(*m_controls, forward);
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
    WizardPages(*this).SetupHomePage();
  } else {
    // No Home page: the flow starts at the input page.
    m_nPage = kInputPage;
    GoToPage(kInputPage);
  }
}

void CLauncher2Dlg::EnterInputPage() {
  // The login page takes over the texts and hidden controls of the Home page it replaces.
  if (!m_flow.hasHomeAndForm) WizardPages(*this).SetupHomePage();
  if (m_flow.hasHomeAndForm) {
    WizardPages(*this).SetupFormPage();
    OnRadioCode();
  } else if (m_flow.authLoginPassword) {
    WizardPages(*this).SetupLoginPage();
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
    if (SendFormRequest() == 200) WizardPages(*this).SetupCodePage();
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

void CLauncher2Dlg::SetupInstallPage() { WizardPages(*this).SetupInstallPage(); }

// --- What a failed login step shows, and the proxy's login page, asking for what the
// proxy wants, in memory only. ---------------------------------------------------------------

void CLauncher2Dlg::ShowServiceFailure(ServiceFailure failure, const std::string& proxy) {
  if (failure == ServiceFailure::ProxyLogin && !proxy.empty()) {
    // A login the customer typed for this proxy, asked again: the proxy refused it.
    WizardPages(*this).SetupProxyLoginPage(proxy, FindProxyLogin(proxy, nullptr, nullptr));
  } else {
    ShowMessage(Tr(LoginFailureKey(failure)));
  }
  Invalidate();
  UpdateWindow();
}

void CLauncher2Dlg::SubmitProxyLogin() {
  std::string user = GetItemText(IDC_EDIT_LOGIN);
  std::string password = GetItemText(IDC_EDIT_PASSWORD);
  m_nPage = kInputPage;
  if (user.empty()) {
    m_bFieldError = true;
    return;
  }
  ClearInputErrors();
  RememberProxyLogin(m_strProxy, user, password);
  Wipe(user);
  Wipe(password);
  SetItemText(IDC_EDIT_PASSWORD, "");
  // Back to the customer's login page, filled as it was, and the same login again.
  m_strProxy.clear();
  WizardPages(*this).SetupLoginPage();
  SetItemText(IDC_EDIT_LOGIN, m_strLogin);
  SetItemText(IDC_EDIT_PASSWORD, m_strPassword);
  m_bBusy = true;
  BeginServiceWait();
  Authenticate(m_strLogin, m_strAuthMode, m_strPassword);
  EndBusy();
}

// The login: the attempt's input taken from the dialog, and each way the attempt can end
// turned into the page the customer sees.

void CLauncher2Dlg::Authenticate(const std::string& identifier, const std::string& mode, const std::string& password) {
  ServerDirectory directory;
  EndUnlessNetworkStarted(directory);
  LoginCallbacks callbacks;
  callbacks.ended = [this] { return m_bEnded; };
  callbacks.stepPassed = [this](LoginStep passed) {
    if (passed == LoginStep::CheckFlags) m_bLoginUnknown = false;
    if (passed == LoginStep::Login) m_bBadPassword = false;
    if (passed == LoginStep::SignatureCheck) m_bKeyError = false;
  };
  callbacks.downloadBegins = [this] {
    SetupInstallPage();
    m_nPage = kInstallPage;
    Invalidate();
    UpdateWindow();  // the page is up before the download's first byte
    m_nDownloadPercent = -1;
  };
  callbacks.progress = [this](long long done, long long total) { OnDownloadProgress(done, total); };
  callbacks.startInstaller = [this](const SealedProgram& program, const std::vector<std::string>& argv,
                                    std::string* error) { return StartInstaller(program, argv, error); };
  LoginAttempt attempt(directory, TheRunTempFolder(), std::move(callbacks));
  LoginResult result = attempt.Run({identifier, mode, password, m_nShopId, m_strInstallerName, m_strTempFolder,
                                    NativePath(Layout().ModulePath)});

  if (result.ended) return;
  switch (result.step) {
    case LoginStep::CheckFlags:
      m_bLoginUnknown = result.refused;
      ShowServiceFailure(result.failure, result.proxy);
      break;
    case LoginStep::Login:
      m_bBadPassword = result.refused;
      ShowServiceFailure(result.failure, result.proxy);
      break;
    case LoginStep::Done:
      if (!m_flow.authLoginPassword) m_verifiedInstaller = std::move(result.program);  // End opens the last document
      break;
    default:
      ShowInstallFailure(result.messageKey.c_str());
  }
}

void CLauncher2Dlg::OnDownloadProgress(long long received, long long total) {
  if (total <= 0 || received < 0) return;
  // 64-bit: a file of up to a gigabyte times 100 stays far from the limit.
  const int percent = static_cast<int>(std::min(received, total) * 100 / total);
  if (percent == m_nDownloadPercent) return;
  m_nDownloadPercent = percent;
  SetItemProgress(IDC_PROGRESS, percent);
  m_strTitle = FormatText(Tr("IDS_DOWNLOADING"), percent);
  // Painted by the message dispatch that follows every block.
  InvalidateRect(CRect(m_rcTitle.left, m_rcTitle.top, m_rcProgress.right, m_rcProgress.bottom));
}

int CLauncher2Dlg::RequestFormAccess(int shopId, int productId, const std::string& mail, const std::string& lastName,
                                     const std::string& firstName, const std::string& logCode) {
  ServerDirectory& directory = FormDirectory();
  const StepResult access = directory.RequestAccess(shopId, productId, mail.c_str(), lastName.c_str(),
                                                    firstName.c_str(), logCode.c_str());
  if (!access.ok()) WarnShownFailure("Access request refused", access.failedStep + ", " + access.cause);
  return access.httpStatus;
}
