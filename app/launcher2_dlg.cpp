// The dialog's life: construction and destruction, the modal run, closing, and the
// control vocabulary (by id) over the FLTK widgets.
#include "app/launcher2_dlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/launcher2_dlg_auto_proxy.h"
#include "app/run_temp_folder.h"
#include "app/transparent_radio.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/named_messages.h"
#include "platform/text_codec.h"
#include "platform/window_manager.h"

namespace {

// Dialog template 102: 387 x 204 dialog units of an 8-point sans font; the shape bitmap
// resizes the window once it is loaded.
constexpr int kTemplateWidth = 580;
constexpr int kTemplateHeight = 331;
// The window class the desktop entry names (StartupWMClass).
constexpr const char* kWindowClass = "pellanor-launcher";
constexpr const char* kInstallerName = "_launcher_PellanorAutoInstall.exe";
constexpr const char* kAuthMode = "pln";
constexpr int kShopId = 2;

}  // namespace

CLauncher2Dlg::CLauncher2Dlg(const WizardFlow& flow) : m_flow(flow) {
  // The requests of this dialog may wait (an earlier dialog of the process may have ended
  // them).
  AllowWaits();
  // The face picture and the fonts get ready while the window is set up.
  m_warmup.Start("IDR_BACKGR1", FaceFillRgb());
  // 1. Icon and the installer's fixed arguments.
  m_hIcon = LoadSkinImage(IDR_MAINFRAME, "ICON");
  m_nDocIndex = 1;
  m_strAuthMode = kAuthMode;
  m_nShopId = kShopId;
  // 2. launcher.ini in the program's own folder, one file only.
  m_launcherIni.SetBaseFolder(Layout().ProgramFolder.c_str());
  m_launcherIni.singleFile = 1;
  m_launcherIni.SetFileName(keys::kLauncherIni);
  // 3. The temporary folders; creation failures are left to the steps that need them.
  RunTempFolder& folder = TheRunTempFolder();
  folder.Create(Layout().UserDataFolder, static_cast<long long>(std::time(nullptr)));
  // 4. Where the installer is received.
  m_strInstallerName = kInstallerName;
  m_strInstallerPath = folder.Path() + m_strInstallerName;
  m_strTempFolder = folder.Path();
  m_logFont = StockDialogFont();
}

CLauncher2Dlg::~CLauncher2Dlg() {
  // 1. An installer still running would outlive the wizard that follows it.
  if (m_processInfo.IsRunning()) m_processInfo.Terminate();
  // The message hook calls back into this dialog.
  if (m_pWindow && m_pWindow->shown()) InstallNamedMessageHandler({});
  // 2. A proxy outliving the dialog must not reach it any more.
  if (m_pAutoProxy) m_pAutoProxy->m_pDialog = nullptr;
  // 3. Logo and face.
  m_pLogo.reset();
  m_pBackground.reset();
  // 4. The server connections of the form page.
  m_directory.Disconnect();
  // 5. The buttons with their images.
  for (SkinButton** button : {&m_pBtnNext, &m_pBtnPrev, &m_pBtnClose, &m_pBtnMinimize, &m_pBtnEnd}) {
    if (!*button) continue;
    if (m_pWindow) m_pWindow->remove(*button);
    delete *button;
    *button = nullptr;
  }
  // 6. Brush and font, unless closing released them.
  ReleaseGdiObjects();
  // 7. The installer file and, when it is then empty, its folder: only inside the private
  //    folder this run made, never through a name that may lead elsewhere.
  if (TheRunTempFolder().RemoveFile(m_strInstallerName)) rmdir(m_strTempFolder.c_str());
  // 8. The window and the remaining controls with it.
  delete m_pWindow;
  m_pWindow = nullptr;
  AllowWaits();
}

bool CLauncher2Dlg::Create() {
  if (m_pWindow) return true;
  RegisterDialogFonts();
  m_pWindow = new DialogWindow(this, kTemplateWidth, kTemplateHeight);
  m_pWindow->xclass(kWindowClass);
  OnSize();
  return OnInitDialog();
}

void CLauncher2Dlg::ShowDialog() {
  if (!m_pWindow) Create();
  m_pWindow->show();
  // Before the first flush, so the window is never mapped rectangular or skip-taskbar.
  if (!m_hShapeBitmap.rects.empty()) ApplyWindowShape(m_pWindow, m_hShapeBitmap.rects);
  SetWindowClass(m_pWindow, kWindowClass);
  ShowInTaskbar(m_pWindow);
  // The installer's messages are hooked once the window has been painted (DialogWindow).
}

int CLauncher2Dlg::DoModal() {
  ShowDialog();
  while (!m_bEnded) Fl::wait(1e20);
  return m_nResult;
}

void CLauncher2Dlg::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
  if (m_pWindow) m_pWindow->hide();
  // A request waiting underneath (this is called from its message dispatch) ends now, and
  // nothing more is sent: the session closes as its owner unwinds.
  CancelWaits();
}

bool CLauncher2Dlg::CanExit() {
  // An automation client still holds the dialog: hide it rather than close it.
  if (m_pAutoProxy) {
    if (m_pWindow) m_pWindow->hide();
    return false;
  }
  return true;
}

void CLauncher2Dlg::ReleaseGdiObjects() {
  m_hHollowBrush = false;
  m_hDialogFont = false;
}

void CLauncher2Dlg::OnClose() {
  // Ending the wizard ends the installer with it: never half-way through by a slip.
  if (!ConfirmQuit()) return;
  if (!CanExit()) return;
  ReleaseGdiObjects();
  // The default handling of a close request ends a dialog with the cancel result.
  EndDialog(IDCANCEL);
}

void CLauncher2Dlg::OnCancel() {
  if (!ConfirmQuit()) return;
  CloseWizard();
}

void CLauncher2Dlg::CloseWizard() {
  if (!CanExit()) return;
  ReleaseGdiObjects();
  EndDialog(IDCANCEL);
}

void CLauncher2Dlg::OnMinimize() {
  if (m_pWindow && m_pWindow->shown()) m_pWindow->iconize();
}

bool CLauncher2Dlg::ConfirmQuit() {
  if (!m_processInfo.IsRunning()) return true;
  return AskYesNo(Tr("IDS_TASKTITLE"), Tr("IDS_CONFIRM_QUIT"), Tr("IDS_CONFIRM_YES"), Tr("IDS_CONFIRM_NO"));
}

// --- Control vocabulary ------------------------------------------------------------------

Fl_Widget* CLauncher2Dlg::GetDlgItem(int id) const {
  switch (id) {
    case IDC_EDIT_CODE: return m_editCode;
    case IDC_EDIT_LASTNAME: return m_editLastName;
    case IDC_EDIT_FIRSTNAME: return m_editFirstName;
    case IDC_EDIT_MAIL: return m_editMail;
    case IDC_EDIT_LOGIN: return m_editLogin;
    case IDC_EDIT_PASSWORD: return m_editPassword;
    case IDC_BTN_NEXT: return m_pBtnNext;
    case IDC_BTN_CLOSE: return m_pBtnClose;
    case IDC_BTN_MINIMIZE: return m_pBtnMinimize;
    case IDC_BTN_END: return m_pBtnEnd;
    case IDC_BTN_PREV: return m_pBtnPrev;
    case IDC_RADIO_CODE: return m_radioCode;
    case IDC_RADIO_IDENT: return m_radioIdent;
    case IDC_PROGRESS: return m_progress;
    default: return nullptr;
  }
}

void CLauncher2Dlg::ShowItem(int id, bool show) {
  Fl_Widget* w = GetDlgItem(id);
  if (!w || (w->visible() != 0) == show) return;
  if (show) w->show();
  else w->hide();
  // Buttons and radios are transparent: the face under them is repainted either way.
  InvalidateRect(ItemRect(id));
}

void CLauncher2Dlg::EnableItem(int id, bool enable) {
  Fl_Widget* w = GetDlgItem(id);
  if (!w || (w->active() != 0) == enable) return;
  if (enable) w->activate();
  else w->deactivate();
  InvalidateRect(ItemRect(id));
}

void CLauncher2Dlg::MoveItem(int id, const CRect& rect) {
  Fl_Widget* w = GetDlgItem(id);
  if (!w) return;
  if (w->x() == rect.left && w->y() == rect.top && w->w() == rect.Width() && w->h() == rect.Height()) return;
  CRect old = ItemRect(id);
  w->resize(rect.left, rect.top, rect.Width(), rect.Height());
  InvalidateRect(old);
  InvalidateRect(rect);
}

bool CLauncher2Dlg::IsItemVisible(int id) const {
  Fl_Widget* w = GetDlgItem(id);
  return w && w->visible();
}

bool CLauncher2Dlg::IsItemEnabled(int id) const {
  Fl_Widget* w = GetDlgItem(id);
  return w && w->active();
}

CRect CLauncher2Dlg::ItemRect(int id) const {
  Fl_Widget* w = GetDlgItem(id);
  if (!w) return CRect();
  return CRect(w->x(), w->y(), w->x() + w->w(), w->y() + w->h());
}

namespace {

Fl_Input* AsInput(Fl_Widget* w) { return dynamic_cast<Fl_Input*>(w); }

}  // namespace

std::string CLauncher2Dlg::GetItemText(int id) const {
  Fl_Input* input = AsInput(GetDlgItem(id));
  if (!input || !input->value()) return std::string();
  return Utf8ToCp1252(input->value());
}

void CLauncher2Dlg::SetItemText(int id, const std::string& text) {
  if (Fl_Input* input = AsInput(GetDlgItem(id))) input->value(Cp1252ToUtf8(text).c_str());
}

void CLauncher2Dlg::SelectAllText(int id) {
  if (Fl_Input* input = AsInput(GetDlgItem(id))) input->position(input->size(), 0);
}

void CLauncher2Dlg::GotoDlgCtrl(int id) {
  if (Fl_Widget* w = GetDlgItem(id)) w->take_focus();
}

void CLauncher2Dlg::Invalidate(bool /*erase*/) {
  // The paint handler always repaints the whole face, so erasing changes nothing.
  if (m_pWindow) m_pWindow->redraw();
}

void CLauncher2Dlg::InvalidateRect(const CRect& rect) {
  if (m_pWindow && m_pWindow->shown() && !rect.IsEmpty())
    m_pWindow->damage(FL_DAMAGE_ALL, rect.left, rect.top, rect.Width(), rect.Height());
}

void CLauncher2Dlg::UpdateWindow() {
  if (m_pWindow && m_pWindow->shown()) Fl::flush();
}

void CLauncher2Dlg::SetWindowText(const std::string& text) {
  if (text == m_strWindowText || !m_pWindow) return;
  m_strWindowText = text;
  m_pWindow->copy_label(Cp1252ToUtf8(text).c_str());
}

void CLauncher2Dlg::SetBodyFont(int weight, int height) {
  m_logFont.lfWeight = weight;
  m_logFont.lfHeight = height;
}
