// One wizard per customer session. The first start holds the session's lock for its whole
// life; a later start finds it held, asks the running wizard to come to the front (the
// named message kRaiseWizardMessage) and ends. The session is the display on Linux (a
// user with two desktops has one wizard on each) and the logon session on Windows.
#pragma once

#include "platform/named_lock.h"

// Name of the message that asks the running wizard to come to the front; first parameter
// the sender's process id.
extern const char kRaiseWizardMessage[];  // "PellanorLauncherRaise"

class WizardInstance {
 public:
  WizardInstance();
  WizardInstance(const WizardInstance&) = delete;
  WizardInstance& operator=(const WizardInstance&) = delete;

  // True when this process is now the session's wizard (the lock is held until the
  // object goes). False when another wizard holds it; also true when no lock file can be
  // made at all, as no wizard should be kept from opening by it.
  bool Claim();
  // Asks the session's running wizard to come to the front; true when a window was reached.
  static bool RaiseRunning();

 private:
  NamedLock lock_;
};
