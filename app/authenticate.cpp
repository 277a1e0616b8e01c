// The dialog's side of a login: the attempt's input taken from the dialog, and each way the
// attempt can end turned into the page the customer sees.
#include <algorithm>
#include <string>
#include <vector>

#include "app/format_text.h"
#include "app/launcher2_dlg.h"
#include "app/login_attempt.h"
#include "app/network_start.h"
#include "app/run_temp_folder.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "platform/user_folders.h"
#include "service/server_directory.h"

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
    m_nPage = 4;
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
