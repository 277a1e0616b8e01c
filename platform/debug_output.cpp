#include "platform/debug_output.h"
#include "platform/debug_output_copy.h"

#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "build_config.h"

namespace {

constexpr const char kSyslogIdent[] = LAUNCHER_COMMAND_NAME;

void OpenSyslogOnce() {
  static const bool opened = [] {
    openlog(kSyslogIdent, LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
}

// journald's socket: where it is, the journal takes the warning with fields of its own.
bool JournalRunning() {
  static const bool running = access("/run/systemd/journal/socket", W_OK) == 0;
  return running;
}

// The text after marker up to the next ",", or empty: "server H:P, status 501, ..." gives
// the host and the status of a failed request.
std::string FieldAfter(const std::string& text, const char* marker) {
  size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  at += strlen(marker);
  return text.substr(at, text.find(',', at) - at);
}

void JournalWarning(const char* text) {
  const std::string t = text;
  // The step is the text ahead of its first ": ", as "Login failed" or "Download failed".
  const size_t colon = t.find(": ");
  const std::string step = "STEP=" + (colon == std::string::npos ? std::string() : t.substr(0, colon));
  const std::string host = "HOST=" + FieldAfter(t, "server "), status = "STATUS=" + FieldAfter(t, "status ");
  sd_journal_send("MESSAGE=%s", text, "PRIORITY=%d", LOG_WARNING, "SYSLOG_IDENTIFIER=%s", kSyslogIdent, "%s",
                  step.c_str(), "%s", host.c_str(), "%s", status.c_str(), nullptr);
}

}  // namespace

void DebugOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  syslog(LOG_DEBUG, "%s", text);
  AppendDebugOutputCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  // Whoever started the wizard from a terminal reads the cause there, one line.
  if (isatty(STDERR_FILENO)) fprintf(stderr, "%s: %s\n", kSyslogIdent, text);
  if (JournalRunning()) {
    JournalWarning(text);
  } else {
    OpenSyslogOnce();
    syslog(LOG_WARNING, "%s", text);
  }
  AppendDebugOutputCopy("warning: ", text);
}
