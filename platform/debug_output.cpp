#include "platform/debug_output.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char kSyslogIdent[] = "pellanor-launcher";

// Name of an environment variable that, when it names a file, makes every text sent to the
// debugger output be appended to that file as well (exactly as sent, no line end added).
// Tests read the debugger output this way, and the secrets audit scans it, without a
// system log.
constexpr const char kCopyVariable[] = "PELLANOR_DEBUG_OUTPUT";

void OpenSyslogOnce() {
  static const bool opened = [] {
    openlog(kSyslogIdent, LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
}

void AppendCopy(const char* prefix, const char* text) {
  const char* path = getenv(kCopyVariable);
  if (!path || !*path) return;
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fputs(prefix, f);
  fwrite(text, 1, strlen(text), f);
  fclose(f);
}

}  // namespace

void DebugOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  syslog(LOG_DEBUG, "%s", text);
  AppendCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  syslog(LOG_WARNING, "%s", text);
  AppendCopy("warning: ", text);
}
