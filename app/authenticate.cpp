// The authentication step as the dialog drives it: the switch's check, the login at the
// DRM server, the installer download into the run's temporary folder, the installer's
// signature check and its start with the account on its command line.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/format_text.h"
#include "app/download_progress_sink.h"
#include "app/installer_command_line.h"
#include "app/installer_image.h"
#include "app/launcher2_dlg.h"
#include "app/run_temp_folder.h"
#include "build_config.h"
#include "config/account.h"
#include "config/debug_log.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/code_signature.h"
#include "platform/memory_file_system.h"
#include "platform/user_folders.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "support/log_channel.h"

namespace {

void DebugNote(const std::string& text) {
  LogChannel log;
  if (EnableDebugLog(log, keys::kManagerSection, 1, "ManagerDebug")) log.WriteLine("%s", text.c_str());
}

// Every failure the customer is shown also goes to the system log, with its cause, so
// support finds it without a debug log, and at Debug 1 to the debug log beside the requests
// that led to it. One line per failure; never the password or its stored form (the causes
// hold servers, statuses, steps and library texts only).
void WarnShownFailure(const char* what, const std::string& cause) {
  LogChannel(LOG_SYSTEM_WARNING).WriteLine("%s: %s", what, cause.c_str());
  DebugNote(std::string(what) + ": " + cause);
}

// The system log's words for a login step that failed without the service's refusal.
std::string LoginFailureWarning(ServiceFailure failure, const std::string& server) {
  switch (failure) {
    case ServiceFailure::ServerError:
      return "Login failed: server error from " + server;
    case ServiceFailure::ProxyRefused:
      return "Login failed: the proxy refused the request to " + server;
    case ServiceFailure::ProxyLogin:
      return "Login failed: the proxy wants a login for " + server;
    default:
      return "Login failed: no answer from " + server;
  }
}

// The install page's text for a download that failed: the server's or the proxy's own
// failure when one of them answered, else the download's.
const char* DownloadFailureKey(ServiceFailure failure) {
  switch (failure) {
    case ServiceFailure::ServerError:
    case ServiceFailure::ProxyRefused:
    case ServiceFailure::ProxyLogin:
      return LoginFailureKey(failure);
    default:
      return "IDS_ERROR_DOWNLOAD";
  }
}

}  // namespace

void CLauncher2Dlg::Authenticate(const std::string& identifier, const std::string& mode, const std::string& password) {
  Account account;
  account.mode = mode;
  account.login = identifier;
  account.SetPassword(password);
  account.betaLevel = ClientIni().ReadInt(keys::kManagerSection, keys::kBetaLevel, account.betaLevel);
  account.flags = ACC_CALLER_BUILT;
  account.shopId = m_nShopId;

  ServerDirectory directory;
  directory.Start();
  directory.SetBetaLevel(account.betaLevel);
  directory.encodeCredentials = 1;

  // The customer may close the wizard during any request: it then ends as it would have
  // without the attempt, with no message, no download and no installer.
  const int flags = directory.SwiCheckFlags(&account);
  if (m_bEnded) return;
  if (!(flags & ACC_KNOWN)) {
    // No switch host answered at all (none reachable, or the credentials could not be
    // sealed and nothing was sent): nothing is known about the login or the password.
    // Only the service's own refusal means the login is unknown; a proxy's answer or a
    // server error says nothing about it.
    bool answered = directory.failure == ServiceFailure::Refused;
    WarnShownFailure(answered ? "Login refused: the service does not know the login"
                              : LoginFailureWarning(directory.failure, "the service").c_str(),
                     "SwiCheckFlags, " + directory.failureCause);
    m_bLoginUnknown = answered;
    ShowServiceFailure(directory.failure, directory.failureProxy);
    return;
  }
  m_bLoginUnknown = false;
  const int login = directory.DrmReqLogin(&account, 0);
  if (m_bEnded) return;
  if (login == 0) {
    // A DRM server that never answered (unreachable, or no status) says nothing about the
    // password: the customer is told the service cannot be reached, as for the switch.
    bool answered = directory.failure == ServiceFailure::Refused;
    WarnShownFailure(answered ? "Login refused by the DRM server"
                              : LoginFailureWarning(directory.failure, "the DRM server").c_str(),
                     "DrmReqLogin, " + directory.failureCause);
    m_bBadPassword = answered;
    ShowServiceFailure(directory.failure, directory.failureProxy);
    return;
  }
  m_bBadPassword = false;
  SetupInstallPage();
  m_nPage = 4;
  Invalidate();
  UpdateWindow();  // the page is up before the download's first byte

  // The installer is received into this run's temporary folder, and only when that is
  // still the private folder this run made: anywhere else the download could be redirected
  // or read by another local user. The Install page follows its progress.
  RunTempFolder& runFolder = TheRunTempFolder();
  std::string refusal;
  InstallerImage image(OnMemoryFileSystem(m_strTempFolder), m_strInstallerName);
  DownloadProgressSink progress(&image, [this](long long done, long long total) { OnDownloadProgress(done, total); });
  m_nDownloadPercent = -1;
  int received = 0;
  if (runFolder.Usable(&refusal)) {
    received = directory.GetUpdate(m_strInstallerName.c_str(), &progress, m_strTempFolder.c_str());
  } else {
    DebugNote("Installer not downloaded, temporary folder refused: " + refusal);
  }
  if (m_bEnded) {
    // Closed during the download: nothing is ever started from what arrived.
    runFolder.RemoveFile(m_strInstallerName);
    return;
  }

  std::vector<std::string> argv =
      InstallerArguments(m_strInstallerName, m_nShopId, mode, identifier, password, NativePath(Layout().ModulePath));
  LogChannel trace(LOG_DEBUGGER);
  trace.WriteLine("%s", TracedCommandLine(argv).c_str());

  if (!received) {
    WarnShownFailure("Installer download failed",
                     "GetUpdate " + m_strInstallerName + ", " +
                         (refusal.empty() ? directory.failureCause : "temporary folder refused: " + refusal));
    runFolder.RemoveFile(m_strInstallerName);
    ShowInstallFailure(DownloadFailureKey(refusal.empty() ? directory.failure : ServiceFailure::Ok));
    return;
  }

  // Nothing runs from the downloaded file unless its signature names our publisher under a
  // trusted anchor; what runs is the sealed copy that was checked, not the file on disk.
  const ServiceSettings& settings = directory.Settings();
  TrustAnchors anchors;
  anchors.pemFile = settings.trustAnchors;
  if (anchors.pemFile.empty()) anchors.pemText = LAUNCHER_BUILTIN_TRUST_ANCHORS;
  // The image received beside the file is checked (and run) when it is whole; otherwise
  // the file is read once into one.
  if (!image.Complete() && !image.Error().empty()) DebugNote("Installer image not kept in memory: " + image.Error());
  SignatureCheck check =
      image.Complete() ? VerifyProgramImage(image.Release(), image.Digest(), settings.publisher, anchors)
                       : VerifyCodeSignature(m_strInstallerPath, settings.publisher, anchors);
  if (!check.ok()) {
    WarnShownFailure("Installer rejected", check.detail);
    runFolder.RemoveFile(m_strInstallerName);
    ShowInstallFailure("IDS_ERROR_SIGNATURE");
    return;
  }
  m_bKeyError = false;
  std::string error;
  if (!StartInstaller(check.program, argv, &error)) {
    WarnShownFailure("Installer not started", error);
    ShowInstallFailure("IDS_ERROR_START");
  } else if (!m_flow.authLoginPassword) {
    m_verifiedInstaller = std::move(check.program);  // End opens the last document with it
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
  const int status = directory.RequestAccess(shopId, productId, mail.c_str(), lastName.c_str(), firstName.c_str(),
                                             logCode.c_str());
  if (status != 200) WarnShownFailure("Access request refused", "RequestAccess, " + directory.failureCause);
  return status;
}
