// The installer's named messages and their effect on the Install page, the End button,
// and the failure states of the installer's start.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/format_text.h"
#include "app/install_progress.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/named_messages.h"
#include "platform/wizard_instance.h"
#include "support/log_channel.h"

namespace {

constexpr const char* kReaderQuit = "PellanorReaderQuit";
constexpr const char* kShellParameters = "-openlastPLN";
constexpr const char* kOpenFailedText = "une erreur c'est produite";
constexpr const char* kRetryDot = " .";

// The failure form of the Install page: the title where the login page has its own, the
// reason below it, never lower than the page buttons' row minus a margin.
const CRect kFailureTitleRect(175, 80, 575, 130);
const CRect kFailureMessageArea(175, 130, 575, 290);
constexpr int kFailureWeight = 400;
constexpr int kFailureHeight = 12;

// Every message the dialog answers.
const char* const kMessageNames[] = {
    "dim-installingpellanor", "dim-pellanorinstalled", kReaderQuit,
    "dim-gettingdocuments", "dim-nodocuments", "dim-getcatalogfailed",
    "dim-documentsfinished", "dim-documentdownload", "dim-updatedownload",
    "dim-reqdocretry", "dim-reqdocnomoreretry", "dim-reqencryptretry",
    "dim-reqencryptnomoreretry", "dim-autoinstallfinished", kRaiseWizardMessage,
};

std::string WithDots(const char* text, int count) {
  std::string out = text;
  for (int i = 0; i < count; ++i) out += kRetryDot;
  return out;
}

}  // namespace

InstallProgress& TheInstallProgress() {
  static InstallProgress progress;
  return progress;
}

bool ProgressPercent(long received, long total, int* percent) {
  // Parameters travel as 32-bit values.
  double r = static_cast<double>(static_cast<uint32_t>(received));
  double t = static_cast<double>(static_cast<int32_t>(total));
  if (t == 0) return false;
  double p = std::trunc(r * 100.0 / t);
  if (!(p >= INT32_MIN && p <= INT32_MAX)) return false;
  *percent = static_cast<int>(p);
  return true;
}

bool CLauncher2Dlg::WindowProc(const char* name, long p1, long p2) {
  if (!name) return false;
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  InstallProgress& state = TheInstallProgress();
  CRect progressArea(m_rcTitle.left, m_rcTitle.top, m_rcProgress.right, m_rcProgress.bottom);

  if (is("dim-installingpellanor")) {
    SetupInstallPage();
    m_nPage = kInstallPage;
    Invalidate();
  } else if (is("dim-pellanorinstalled")) {
    SetItemProgress(IDC_PROGRESS, 0);
    Invalidate();
  } else if (is(kRaiseWizardMessage)) {
    BringToFront();  // the customer started the launcher again
  } else if (is(kReaderQuit)) {
    // Sent by the dialog itself to the Reader; nothing to do here.
  } else if (is("dim-gettingdocuments")) {
    int count = static_cast<int>(p1);
    m_strTitle = FormatText(Tr("IDS_RECDOCBEG"), count, static_cast<unsigned>(count) > 1 ? "s" : "");
    SetItemProgress(IDC_PROGRESS, 0);
    m_nDocCount = count;
    if (state.abandoned && m_bInstallPage && m_nPage == kAccessKeyPage) {
      // The installer tries again after giving up: the page is an installing one again.
      EnableItem(IDC_BTN_PREV, false);
      ReplaceImage(IDC_BTN_PREV, "BPREV_DI");
      m_nPage = kInstallPage;
    }
    Invalidate();
    state.lastPercent = 0;
    state.abandoned = false;
    state.retryCount = 0;
    m_bInstallerReported = false;  // it goes on
  } else if (is("dim-nodocuments") || is("dim-getcatalogfailed")) {
    m_strTitle = Tr("IDS_RECNODOC");
    SetItemProgress(IDC_PROGRESS, 100);
    OfferAnotherTry();
    m_bInstallerReported = true;
    Invalidate();
  } else if (is("dim-documentsfinished") || is("dim-autoinstallfinished")) {
    if (state.abandoned) return true;
    m_bInstallerReported = true;
    bool installation = is("dim-autoinstallfinished");
    m_strText.clear();
    m_rcTitle.top = 150;
    m_rcTitle.bottom = 200;
    m_strTitle = Tr(installation ? "IDS_INSTALLFINISHED" : "IDS_RECDOCEND");
    if (ItemExists(IDC_BTN_END)) {
      if (installation) ReplaceImage(IDC_BTN_END, "BINSTALLFINISHED_ON", "BINSTALLFINISHED_OV");
      else ReplaceImage(IDC_BTN_END, "BEND_ON");
      EnableItem(IDC_BTN_END, true);
    }
    ShowItem(IDC_PROGRESS, false);
    Invalidate();
  } else if (is("dim-documentdownload")) {
    int percent = 0;
    // A total of 0 has no percentage: the message changes nothing.
    if (!ProgressPercent(p1, p2, &percent) || percent == state.lastPercent) return true;
    if (percent < state.lastPercent) m_nDocIndex += 1;  // the next document has started
    if (m_nDocCount > 1) m_strTitle = FormatText(Tr("IDS_RECDOCDL_PLURAL"), m_nDocIndex, m_nDocCount, percent);
    else m_strTitle = FormatText(Tr("IDS_RECDOCDL_SINGLE"), percent);
    SetItemProgress(IDC_PROGRESS, percent);
    state.lastPercent = percent;
    InvalidateRect(progressArea);
  } else if (is("dim-updatedownload")) {
    int percent = 0;
    if (!ProgressPercent(p1, p2, &percent) || percent == state.lastPercent) return true;
    SetItemProgress(IDC_PROGRESS, percent);
    m_strTitle = FormatText(Tr("IDS_RECUPDDL"), percent);
    state.lastPercent = percent;
    InvalidateRect(progressArea);
  } else if (is("dim-reqdocretry") || is("dim-reqencryptretry")) {
    state.retryCount += 1;
    m_strTitle = WithDots(Tr(is("dim-reqdocretry") ? "IDS_REQDOCRETRY" : "IDS_REQENCRYPTRETRY"), state.retryCount);
    InvalidateRect(m_rcTitle);
  } else if (is("dim-reqdocnomoreretry") || is("dim-reqencryptnomoreretry")) {
    state.abandoned = true;
    m_strTitle = Tr(is("dim-reqdocnomoreretry") ? "IDS_REQDOCNOMORERETRY" : "IDS_REQENCRYPTNOMORERETRY");
    // The installer stopped trying: without this the page would have no way out but Close.
    OfferAnotherTry();
    m_bInstallerReported = true;
    InvalidateRect(m_rcTitle);
    InvalidateRect(ItemRect(IDC_BTN_PREV));
  } else {
    return false;
  }
  return true;
}

void CLauncher2Dlg::InstallMessageHandler() {
  if (!MarkForMessages()) return;
  for (const char* name : kMessageNames) RegisterNamedMessage(name);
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
