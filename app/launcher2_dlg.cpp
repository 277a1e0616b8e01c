// The dialog's life: construction and destruction, closing, and the control vocabulary
// (by id) over its controls. The window system's part is in launcher2_dlg_fltk.cpp.
#include "app/launcher2_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "app/launcher2_dlg_auto_proxy.h"
#include "app/run_temp_folder.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/named_messages.h"
#include "platform/proxy_login.h"

namespace {

constexpr const char* kInstallerName = "_launcher_PellanorAutoInstall.exe";
constexpr const char* kAuthMode = "pln";
constexpr int kShopId = 2;

}  // namespace

CLauncher2Dlg::CLauncher2Dlg(const WizardFlow& flow, std::unique_ptr<DialogControls> controls)
    : m_controls(std::move(controls)), m_flow(flow) {
  // The requests of this dialog may wait (an earlier dialog of the process may have ended
  // them).
  AllowWaits();
  // The face picture and the fonts get ready while the window is set up.
  m_warmup.Start("IDR_BACKGR1", FaceFillRgb());
  m_hIcon = LoadSkinImage(IDR_MAINFRAME, "ICON");
  m_nDocIndex = 1;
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
  if (!m_directory) m_directory = std::make_unique<ServerDirectory>();
  return *m_directory;
}

CLauncher2Dlg::~CLauncher2Dlg() {
  // An installer still running would outlive the wizard that follows it; its end is no
  // news any more. (Unless the session ends: it ends the installer itself, and not
  // half-way through.)
  m_installerWatch.Stop();
  if (!m_bLeaveInstaller && m_processInfo.IsRunning()) m_processInfo.Terminate();
  // The message hook calls back into this dialog.
  if (m_bMessagesHooked) InstallNamedMessageHandler({});
  // Proxy logins typed into this wizard live no longer than it.
  ForgetProxyLogins();
  // A proxy outliving the dialog must not reach it any more.
  if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
  m_pLogo.reset();
  m_pBackground.reset();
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
  if (!m_processInfo.IsRunning()) return true;
  return AskYesNo(Tr("IDS_TASKTITLE"), Tr("IDS_CONFIRM_QUIT"), Tr("IDS_CONFIRM_YES"), Tr("IDS_CONFIRM_NO"));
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

CRect CLauncher2Dlg::FittedMessageRect(const std::string& text, const CRect& area) const {
  // Measured as the paint handler lays it out, in the body font it selects.
  int h = m_controls ? m_controls->WrappedTextHeight(text, m_logFont, area.Width()) : 0;
  int bottom = area.top + h;
  return CRect(area.left, area.top, area.right, bottom < area.bottom ? bottom : area.bottom);
}
