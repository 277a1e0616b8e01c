#include "platform/message_pump.h"

#include <FL/Fl.H>
#include <FL/x.H>

void PumpPendingMessages() {
  // Fl::check() would open a display connection of its own; command-line use and the unit
  // tests run without one.
  if (fl_display) Fl::check();
}
