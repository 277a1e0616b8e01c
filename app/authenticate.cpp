// The authentication step as the dialog drives it: the switch's check, the login at the
// DRM server, the installer download into the run's temporary folder, the installer's
// signature check and its start with the account on its command line.
#include <unistd.h>

#include <string>
#include <vector>

#include "app/installer_command_line.h"
#include "app/launcher2_dlg.h"
#include "build_config.h"
#include "config/account.h"
#include "config/debug_log.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/localisation_table.h"
#include "config/settings_keys.h"
#include "platform/code_signature.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "support/log_channel.h"

namespace {

void DebugNote(const std::string& text) {
  LogChannel log;
  if (EnableDebugLog(log, keys::kManagerSection, 1, "ManagerDebug")) log.WriteLine("%s", text.c_str());
}

// Every failure the customer is shown also goes to the system log, with its cause, so
// support finds it without a debug log. One line per failure; never the password or its
// stored form (the causes hold servers, statuses, steps and library texts only).
void WarnShownFailure(const char* what, const std::string& cause) {
  LogChannel(LOG_SYSTEM_WARNING).WriteLine("%s: %s", what, cause.c_str());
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

  if (!(directory.SwiCheckFlags(&account) & ACC_KNOWN)) {
    WarnShownFailure((account.flags & ACC_SWITCH_ANSWERED) ? "Login refused: the service does not know the login"
                                                            : "Login failed: no answer from the service",
                     "SwiCheckFlags, " + directory.failureCause);
    m_bLoginUnknown = true;
    ShowMessage(Tr("IDS_ERROR_LG:PWD"));
    Invalidate();
    UpdateWindow();
    return;
  }
  m_bLoginUnknown = false;
  if (directory.DrmReqLogin(&account, 0) == 0) {
    WarnShownFailure("Login refused by the DRM server", "DrmReqLogin, " + directory.failureCause);
    m_bBadPassword = true;
    ShowMessage(Tr("IDS_ERROR_LG:PWD"));
    Invalidate();
    UpdateWindow();
    return;
  }
  m_bBadPassword = false;
  SetupInstallPage();
  m_nPage = 4;
  Invalidate();
  UpdateWindow();  // the download holds the thread for a while: show the page first

  // The installer is received into this run's temporary folder.
  std::string savedRoot = Layout().AppRoot;
  Layout().AppRoot = m_strTempFolder;
  int received = directory.GetUpdate(m_strInstallerName.c_str());
  Layout().AppRoot = savedRoot;

  std::vector<std::string> argv =
      InstallerArguments(m_strInstallerName, m_nShopId, mode, identifier, password, Layout().ModulePath);
  LogChannel trace(LOG_DEBUGGER);
  trace.WriteLine("%s", TracedCommandLine(argv).c_str());

  if (!received) {
    WarnShownFailure("Installer download failed", "GetUpdate " + m_strInstallerName + ", " + directory.failureCause);
    unlink(m_strInstallerPath.c_str());
    ShowInstallFailure("IDS_ERROR_DOWNLOAD");
    return;
  }

  // Nothing runs from the downloaded file unless its signature names our publisher under a
  // trusted anchor; what runs is the sealed copy that was checked, not the file on disk.
  const ServiceSettings& settings = directory.Settings();
  TrustAnchors anchors;
  anchors.pemFile = settings.trustAnchors;
  if (anchors.pemFile.empty()) anchors.pemText = LAUNCHER_BUILTIN_TRUST_ANCHORS;
  SignatureCheck check = VerifyCodeSignature(m_strInstallerPath, settings.publisher, anchors);
  if (!check.ok()) {
    WarnShownFailure("Installer rejected", check.detail);
    DebugNote("Installer rejected: " + check.detail);
    unlink(m_strInstallerPath.c_str());
    ShowInstallFailure("IDS_ERROR_SIGNATURE");
    return;
  }
  m_bKeyError = false;
  std::string error;
  if (!m_processInfo.Start(check.program, argv, m_strTempFolder, &error)) {
    WarnShownFailure("Installer not started", error);
    DebugNote("Installer not started: " + error);
    ShowInstallFailure("IDS_ERROR_START");
  }
}

int CLauncher2Dlg::RequestFormAccess(int shopId, int productId, const std::string& mail, const std::string& lastName,
                                     const std::string& firstName, const std::string& logCode) {
  return m_directory.RequestAccess(shopId, productId, mail.c_str(), lastName.c_str(), firstName.c_str(),
                                 logCode.c_str());
}
