/*
 * Sends a text to syslog, then to the optional file copy; null text is dropped before either.
 */
#include "platform/debug_output.h"
#include "platform/debug_output_copy.h"

#include <syslog.h>

namespace {

constexpr const char kSyslogIdent[] = "pellanor-launcher";

void OpenSyslogOnce() {
  static const bool opened = [] {
    openlog(kSyslogIdent, LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
}

}  // namespace

void DebugOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  // The fixed format keeps percent signs in text from being interpreted.
  syslog(LOG_DEBUG, "%s", text);
  AppendDebugOutputCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  syslog(LOG_WARNING, "%s", text);
  AppendDebugOutputCopy("warning: ", text);
}
