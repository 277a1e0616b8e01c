// One login as the wizard runs it: the switch's check, the login at the DRM server, the
// hand-over of accounts, the installer's download into a given folder, its signature check
// and its start. No window is touched: what the attempt needs from the wizard comes
// through its callbacks, and the wizard turns the one result into a page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sealed_program.h"
#include "service/service_failure.h"

class InstallerImage;
class RunTempFolder;
class ServerDirectory;
struct SignatureCheck;

struct LoginInput {
  std::string identifier;
  std::string mode;
  std::string password;
  int shopId = 0;
  std::string installerName;  // the update service's file, and the name it is received under
  std::string destination;    // the folder it is received into, ending with "/"
  std::string modulePath;     // the launcher's own program, for the installer's command line
};

enum class LoginStep { CheckFlags, Login, Download, SignatureCheck, Start, Done };

struct LoginCallbacks {
  // Whether the customer ended the wizard meanwhile: the attempt then stops with nothing
  // shown, downloaded or started.
  std::function<bool()> ended;
  // A step passed (the check, the login, the signature check), as soon as it did: the wizard
  // drops what an earlier attempt said about it before the next step shows anything.
  std::function<void(LoginStep passed)> stepPassed;
  // The download is about to begin (before its first byte).
  std::function<void()> downloadBegins;
  std::function<void(long long received, long long total)> progress;
  // Starts the verified program with argv and follows it; false with error when it did not
  // (required).
  std::function<bool(const SealedProgram& program, const std::vector<std::string>& argv, std::string* error)>
      startInstaller;
};

struct LoginResult {
  // The step the attempt stopped in; Done: the installer was started.
  LoginStep step = LoginStep::CheckFlags;
  // The customer ended the wizard during that step.
  bool ended = false;
  // CheckFlags, Login: who failed the step, the proxy its request went through, and whether
  // it was the service's own refusal (the login unknown, the password wrong).
  ServiceFailure failure = ServiceFailure::Ok;
  std::string proxy;
  bool refused = false;
  // The localisation key of what the customer is told; empty when nothing failed.
  std::string messageKey;
  // Why it failed, as the system log has it.
  std::string cause;
  // Done: the verified program that was started.
  SealedProgram program;
  bool ok() const { return step == LoginStep::Done; }
};

class LoginAttempt {
 public:
  // directory: with its network layer up. runFolder: the run's private folder, checked
  // again before the download and the only place a received file is removed from.
  LoginAttempt(ServerDirectory& directory, const RunTempFolder& runFolder, LoginCallbacks callbacks)
      : directory_(directory), runFolder_(runFolder), callbacks_(std::move(callbacks)) {}

  LoginResult Run(const LoginInput& input);

 private:
  bool Ended() const { return callbacks_.ended && callbacks_.ended(); }
  void Passed(LoginStep step) const {
    if (callbacks_.stepPassed) callbacks_.stepPassed(step);
  }
  // The check and the login; false when one of them stopped the attempt (result says how).
  bool LogIn(const LoginInput& input, LoginResult& result);
  // The download, the check and the start, once the login was accepted.
  void Install(const LoginInput& input, LoginResult& result);
  // The received installer's signature: the image when it is whole, else the file at path.
  SignatureCheck Verify(InstallerImage& image, const std::string& path) const;

  ServerDirectory& directory_;
  const RunTempFolder& runFolder_;
  LoginCallbacks callbacks_;
};

// Every failure the customer is shown also goes to the system log, with its cause, so
// support finds it without a debug log, and at Debug 1 to the debug log beside the requests
// that led to it. One line per failure; never the password or its stored form (the causes
// hold servers, statuses, steps and library texts only).
void WarnShownFailure(const char* what, const std::string& cause);
