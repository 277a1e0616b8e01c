#include "app/installer_messages.h"

#include <cstring>
#include <string>

#include "app/format_text.h"
#include "app/install_progress.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/wizard_instance.h"

namespace {

constexpr const char* kRetryDot = " .";

std::string WithDots(const char* text, int count) {
  std::string out = text;
  for (int i = 0; i < count; ++i) out += kRetryDot;
  return out;
}

}  // namespace

bool InstallerMessages::Handle(const char* name, long p1, long p2) {
  if (!name) return false;
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  if (is("dim-installingpellanor")) {
    Installing();
  } else if (is("dim-pellanorinstalled")) {
    d_.SetItemProgress(IDC_PROGRESS, 0);
    d_.Invalidate();
  } else if (is(kRaiseWizardMessage)) {
    d_.BringToFront();  // the customer started the launcher again
  } else if (is(kReaderQuit)) {
    // Sent by the dialog itself to the Reader; nothing to do here.
  } else if (is("dim-gettingdocuments")) {
    GettingDocuments(static_cast<int>(p1));
  } else if (is("dim-nodocuments") || is("dim-getcatalogfailed")) {
    NoDocuments();
  } else if (is("dim-documentsfinished") || is("dim-autoinstallfinished")) {
    Finished(is("dim-autoinstallfinished"));
  } else if (is("dim-documentdownload")) {
    DocumentDownload(p1, p2);
  } else if (is("dim-updatedownload")) {
    UpdateDownload(p1, p2);
  } else if (is("dim-reqdocretry") || is("dim-reqencryptretry")) {
    Retry(is("dim-reqdocretry") ? "IDS_REQDOCRETRY" : "IDS_REQENCRYPTRETRY");
  } else if (is("dim-reqdocnomoreretry") || is("dim-reqencryptnomoreretry")) {
    NoMoreRetry(is("dim-reqdocnomoreretry") ? "IDS_REQDOCNOMORERETRY" : "IDS_REQENCRYPTNOMORERETRY");
  } else {
    return false;
  }
  return true;
}

CRect InstallerMessages::ProgressArea() const {
  return CRect(d_.m_rcTitle.left, d_.m_rcTitle.top, d_.m_rcProgress.right, d_.m_rcProgress.bottom);
}

void InstallerMessages::Installing() {
  d_.SetupInstallPage();
  d_.m_nPage = CLauncher2Dlg::kInstallPage;
  d_.Invalidate();
}

void InstallerMessages::GettingDocuments(int count) {
  InstallProgress& state = d_.m_installer.Progress();
  d_.m_strTitle = FormatText(Tr("IDS_RECDOCBEG"), count, static_cast<unsigned>(count) > 1 ? "s" : "");
  d_.SetItemProgress(IDC_PROGRESS, 0);
  d_.m_installer.SetDocCount(count);
  if (state.abandoned && d_.m_bInstallPage && d_.m_nPage == CLauncher2Dlg::kAccessKeyPage) {
    // The installer tries again after giving up: the page is an installing one again.
    d_.EnableItem(IDC_BTN_PREV, false);
    d_.ReplaceImage(IDC_BTN_PREV, "BPREV_DI");
    d_.m_nPage = CLauncher2Dlg::kInstallPage;
  }
  d_.Invalidate();
  state.lastPercent = 0;
  state.abandoned = false;
  state.retryCount = 0;
  d_.m_installer.SetReported(false);  // it goes on
}

void InstallerMessages::NoDocuments() {
  d_.m_strTitle = Tr("IDS_RECNODOC");
  d_.SetItemProgress(IDC_PROGRESS, 100);
  d_.OfferAnotherTry();
  d_.m_installer.SetReported(true);
  d_.Invalidate();
}

void InstallerMessages::Finished(bool installation) {
  if (d_.m_installer.Progress().abandoned) return;
  d_.m_installer.SetReported(true);
  d_.m_strText.clear();
  d_.m_rcTitle.top = 150;
  d_.m_rcTitle.bottom = 200;
  d_.m_strTitle = Tr(installation ? "IDS_INSTALLFINISHED" : "IDS_RECDOCEND");
  if (d_.ItemExists(IDC_BTN_END)) {
    if (installation) d_.ReplaceImage(IDC_BTN_END, "BINSTALLFINISHED_ON", "BINSTALLFINISHED_OV");
    else d_.ReplaceImage(IDC_BTN_END, "BEND_ON");
    d_.EnableItem(IDC_BTN_END, true);
  }
  d_.ShowItem(IDC_PROGRESS, false);
  d_.Invalidate();
}

void InstallerMessages::DocumentDownload(long received, long total) {
  InstallProgress& state = d_.m_installer.Progress();
  int percent = 0;
  // A total of 0 has no percentage: the message changes nothing.
  if (!ProgressPercent(received, total, &percent) || percent == state.lastPercent) return;
  InstallerSession& installer = d_.m_installer;
  if (percent < state.lastPercent) installer.NextDocument();  // the next document has started
  if (installer.DocCount() > 1)
    d_.m_strTitle = FormatText(Tr("IDS_RECDOCDL_PLURAL"), installer.DocIndex(), installer.DocCount(), percent);
  else d_.m_strTitle = FormatText(Tr("IDS_RECDOCDL_SINGLE"), percent);
  d_.SetItemProgress(IDC_PROGRESS, percent);
  state.lastPercent = percent;
  d_.InvalidateRect(ProgressArea());
}

void InstallerMessages::UpdateDownload(long received, long total) {
  InstallProgress& state = d_.m_installer.Progress();
  int percent = 0;
  if (!ProgressPercent(received, total, &percent) || percent == state.lastPercent) return;
  d_.SetItemProgress(IDC_PROGRESS, percent);
  d_.m_strTitle = FormatText(Tr("IDS_RECUPDDL"), percent);
  state.lastPercent = percent;
  d_.InvalidateRect(ProgressArea());
}

void InstallerMessages::Retry(const char* key) {
  InstallProgress& state = d_.m_installer.Progress();
  state.retryCount += 1;
  d_.m_strTitle = WithDots(Tr(key), state.retryCount);
  d_.InvalidateRect(d_.m_rcTitle);
}

void InstallerMessages::NoMoreRetry(const char* key) {
  d_.m_installer.Progress().abandoned = true;
  d_.m_strTitle = Tr(key);
  // The installer stopped trying: without this the page would have no way out but Close.
  d_.OfferAnotherTry();
  d_.m_installer.SetReported(true);
  d_.InvalidateRect(d_.m_rcTitle);
  d_.InvalidateRect(d_.ItemRect(IDC_BTN_PREV));
}
