#include "app/login_attempt.h"

#include "app/download_progress_sink.h"
#include "app/installer_command_line.h"
#include "app/installer_image.h"
#include "app/run_temp_folder.h"
#include "build_config.h"
#include "config/account.h"
#include "config/debug_log.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "platform/code_signature.h"
#include "platform/memory_file_system.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "support/log_channel.h"

namespace {

void DebugNote(const std::string& text) {
  LogChannel log;
  if (EnableDebugLog(log, keys::kManagerSection, 1, "ManagerDebug")) log.WriteLine("%s", text.c_str());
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

// A step with the service that failed: the customer is told who failed it, the system log
// why. refusal: the system log's words when it was the service's own refusal.
void FailServiceStep(const StepResult& step, const char* refusal, const char* server, LoginResult& result) {
  result.refused = step.outcome == ServiceFailure::Refused;
  result.cause = step.failedStep + ", " + step.cause;
  WarnShownFailure(result.refused ? refusal : LoginFailureWarning(step.outcome, server).c_str(), result.cause);
  result.failure = step.outcome;
  result.proxy = step.proxy;
  result.messageKey = LoginFailureKey(step.outcome);
}

void FailInstallStep(const char* what, std::string cause, const char* key, LoginResult& result) {
  WarnShownFailure(what, cause);
  result.cause = std::move(cause);
  result.messageKey = key;
}

}  // namespace

void WarnShownFailure(const char* what, const std::string& cause) {
  LogChannel(LOG_SYSTEM_WARNING).WriteLine("%s: %s", what, cause.c_str());
  DebugNote(std::string(what) + ": " + cause);
}

SignatureCheck LoginAttempt::Verify(InstallerImage& image, const std::string& path) const {
  // Nothing runs from the downloaded file unless its signature names our publisher under a
  // trusted anchor; what runs is the sealed copy that was checked, not the file on disk.
  const ServiceSettings& settings = directory_.Settings();
  TrustAnchors anchors;
  anchors.pemFile = settings.trustAnchors;
  if (anchors.pemFile.empty()) anchors.pemText = LAUNCHER_BUILTIN_TRUST_ANCHORS;
  // The image received beside the file is checked (and run) when it is whole; otherwise
  // the file is read once into one.
  if (!image.Complete() && !image.Error().empty()) DebugNote("Installer image not kept in memory: " + image.Error());
  return image.Complete() ? VerifyProgramImage(image.Release(), image.Digest(), settings.publisher, anchors)
                          : VerifyCodeSignature(path, settings.publisher, anchors);
}

LoginResult LoginAttempt::Run(const LoginInput& input) {
  LoginResult result;
  if (LogIn(input, result)) Install(input, result);
  return result;
}

bool LoginAttempt::LogIn(const LoginInput& input, LoginResult& result) {
  Account account;
  account.mode = input.mode;
  account.login = input.identifier;
  account.SetPassword(input.password);
  account.betaLevel = ClientIni().ReadInt(keys::kManagerSection, keys::kBetaLevel, account.betaLevel);
  account.flags = ACC_CALLER_BUILT;
  account.shopId = input.shopId;

  directory_.Start();
  directory_.SetBetaLevel(account.betaLevel);
  directory_.encodeCredentials = 1;

  // The customer may close the wizard during any request: it then ends as it would have
  // without the attempt, with no message, no download and no installer.
  result.step = LoginStep::CheckFlags;
  const StepResult checked = directory_.SwiCheckFlags(&account);
  if ((result.ended = Ended())) return false;
  if (!checked.ok()) {
    // No switch host answered at all (none reachable, or the credentials could not be
    // sealed and nothing was sent): nothing is known about the login or the password.
    // Only the service's own refusal means the login is unknown; a proxy's answer or a
    // server error says nothing about it.
    FailServiceStep(checked, "Login refused: the service does not know the login", "the service", result);
    return false;
  }
  Passed(LoginStep::CheckFlags);
  result.step = LoginStep::Login;
  const StepResult login = directory_.DrmReqLogin(&account, 0);
  if ((result.ended = Ended())) return false;
  if (!login.ok()) {
    // A DRM server that never answered (unreachable, or no status) says nothing about the
    // password: the customer is told the service cannot be reached, as for the switch.
    FailServiceStep(login, "Login refused by the DRM server", "the DRM server", result);
    return false;
  }
  Passed(LoginStep::Login);
  return true;
}

void LoginAttempt::Install(const LoginInput& input, LoginResult& result) {
  result.step = LoginStep::Download;
  if (callbacks_.downloadBegins) callbacks_.downloadBegins();

  // The installer is received into the given folder, and only when that is still the
  // private folder this run made: anywhere else the download could be redirected or read by
  // another local user.
  std::string refusal;
  InstallerImage image(OnMemoryFileSystem(input.destination), input.installerName);
  DownloadProgressSink progress(&image, callbacks_.progress);
  StepResult received;
  bool downloaded = false;
  if (runFolder_.Usable(&refusal)) {
    received = directory_.GetUpdate(input.installerName.c_str(), &progress, input.destination.c_str());
    downloaded = received.ok();
  } else {
    DebugNote("Installer not downloaded, temporary folder refused: " + refusal);
  }
  if ((result.ended = Ended())) {
    // Closed during the download: nothing is ever started from what arrived.
    runFolder_.RemoveFile(input.installerName);
    return;
  }

  std::vector<std::string> argv = InstallerArguments(input.installerName, input.shopId, input.mode, input.identifier,
                                                     input.password, input.modulePath);
  LogChannel trace(LOG_DEBUGGER);
  trace.WriteLine("%s", TracedCommandLine(argv).c_str());

  if (!downloaded) {
    FailInstallStep("Installer download failed",
                    "GetUpdate " + input.installerName + ", " +
                        (refusal.empty() ? received.cause : "temporary folder refused: " + refusal),
                    DownloadFailureKey(refusal.empty() ? received.outcome : ServiceFailure::Ok), result);
    runFolder_.RemoveFile(input.installerName);
    return;
  }

  result.step = LoginStep::SignatureCheck;
  SignatureCheck check = Verify(image, input.destination + input.installerName);
  if (!check.ok()) {
    FailInstallStep("Installer rejected", check.detail, "IDS_ERROR_SIGNATURE", result);
    runFolder_.RemoveFile(input.installerName);
    return;
  }
  Passed(LoginStep::SignatureCheck);
  result.step = LoginStep::Start;
  std::string error;
  if (!callbacks_.startInstaller(check.program, argv, &error)) {
    FailInstallStep("Installer not started", error, "IDS_ERROR_START", result);
    return;
  }
  result.step = LoginStep::Done;
  result.program = std::move(check.program);
}
