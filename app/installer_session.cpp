#include "app/installer_session.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/named_messages.h"
#include "platform/wizard_instance.h"
#include "support/log_channel.h"

namespace {

constexpr char kInstallerPrefix[] = "dim-";

// Every message the dialog answers.
const char* const kMessageNames[] = {
    "dim-installingpellanor", "dim-pellanorinstalled", kReaderQuit,
    "dim-gettingdocuments", "dim-nodocuments", "dim-getcatalogfailed",
    "dim-documentsfinished", "dim-documentdownload", "dim-updatedownload",
    "dim-reqdocretry", "dim-reqdocnomoreretry", "dim-reqencryptretry",
    "dim-reqencryptnomoreretry", "dim-autoinstallfinished", kRaiseWizardMessage,
};

}  // namespace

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

bool InstallerSession::Start(const SealedProgram& program, const std::vector<std::string>& argv,
                             const std::string& folder, std::function<void()> onEnded, std::string* error) {
  reported_ = false;
  if (!process_.Start(program, argv, folder, error)) return false;
  followed_ = true;
  std::string watchError;
  if (!watch_.Watch(&process_, std::move(onEnded), &watchError))
    LogChannel(LOG_SYSTEM_WARNING).WriteLine("Installer end not watched: %s", watchError.c_str());
  return true;
}

void InstallerSession::Stop(bool leaveRunning) {
  watch_.Stop();
  if (!leaveRunning && process_.IsRunning()) process_.Terminate();
}

bool InstallerSession::IsForeign(const char* name) const {
  return name && std::strncmp(name, kInstallerPrefix, sizeof kInstallerPrefix - 1) == 0 && !followed_;
}

void InstallerSession::RegisterMessageNames() {
  for (const char* name : kMessageNames) RegisterNamedMessage(name);
}
