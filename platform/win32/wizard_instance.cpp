// The Windows form: the lock is a mutex of the logon session ("Local\"), and the running
// wizard is reached by a broadcast of the registered message.
#include "platform/wizard_instance.h"

#include <windows.h>

#include "platform/named_messages.h"

const char kRaiseWizardMessage[] = "PellanorLauncherRaise";

WizardInstance::WizardInstance() : lock_("pellanor-wizard") {}

bool WizardInstance::Claim() { return lock_.TryLock(); }

bool WizardInstance::RaiseRunning() {
  // The running wizard may take the foreground: the customer asked for it by starting us.
  AllowSetForegroundWindow(ASFW_ANY);
  int reached = 0;
  BroadcastNamedMessage(nullptr, kRaiseWizardMessage, static_cast<long>(GetCurrentProcessId()), 0, &reached);
  return reached > 0;
}
