#include "platform/message_pump.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <atomic>

namespace {

// Set by an event handler on the UI thread, read by the wait around it (and by any wait).
std::atomic<bool> g_waitsCancelled{false};

}  // namespace

void PumpPendingMessages() {
  // Fl::check() would open a display connection of its own; command-line use and the unit
  // tests run without one.
  if (fl_display) Fl::check();
}

void SettlePendingMessages() {
  if (!fl_display) return;
  XSync(fl_display, False);
  Fl::check();
}

int PendingMessagesDescriptor() { return fl_display ? ConnectionNumber(fl_display) : -1; }

void CancelWaits() { g_waitsCancelled = true; }

void AllowWaits() { g_waitsCancelled = false; }

bool WaitsCancelled() { return g_waitsCancelled; }
