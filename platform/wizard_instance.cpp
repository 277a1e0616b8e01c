#include "platform/wizard_instance.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/named_messages.h"

const char kRaiseWizardMessage[] = "PellanorLauncherRaise";

namespace {

// "pellanor-wizard-<display>", the screen number left out: every screen of a display is
// one session.
std::string SessionLockName() {
  std::string display;
  if (const char* name = std::getenv("DISPLAY")) display = name;
  const size_t colon = display.rfind(':');
  const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
  if (dot != std::string::npos) display.erase(dot);
  return "pellanor-wizard-" + display;
}

}  // namespace

WizardInstance::WizardInstance() : lock_(SessionLockName().c_str()) {}

bool WizardInstance::Claim() {
  if (lock_.TryLock()) return true;
  // Refused because the lock file cannot be opened at all, rather than held elsewhere:
  // the wizard still opens.
  return lock_.Path().empty();
}

bool WizardInstance::RaiseRunning() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int reached = 0;
  // Hidden windows too: an iconified wizard is unmapped.
  BroadcastNamedMessage(display, kRaiseWizardMessage, static_cast<long>(getpid()), 0, &reached, true);
  XCloseDisplay(display);
  return reached > 0;
}
