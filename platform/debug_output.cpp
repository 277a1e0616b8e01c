#include "platform/debug_output.h"
#include "platform/debug_output_copy.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

// libsystemd (and the six compression and crypto libraries it pulls in) is loaded at the
// first warning, not at start; without it the warning goes to syslog.
using JournalSendv = int (*)(const iovec*, int);
JournalSendv JournalSender() {
  static const JournalSendv send = []() -> JournalSendv {
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<JournalSendv>(dlsym(library, "sd_journal_sendv")) : nullptr;
  }();
  return send;
}

bool JournalWarning(const char* text) {
  const JournalSendv send = JournalSender();
  if (!send) return false;
  std::vector<std::string> fields = WarningJournalFields(text);
  std::vector<iovec> parts;
  const std::string message = std::string("MESSAGE=") + text, priority = "PRIORITY=" + std::to_string(LOG_WARNING),
                    identifier = std::string("SYSLOG_IDENTIFIER=") + kSyslogIdent;
  for (const std::string* f : {&message, &priority, &identifier}) parts.push_back({const_cast<char*>(f->data()), f->size()});
  for (const std::string& f : fields) parts.push_back({const_cast<char*>(f.data()), f.size()});
  return send(parts.data(), static_cast<int>(parts.size())) >= 0;
}

}  // namespace

std::vector<std::string> WarningJournalFields(const std::string& text) {
  std::vector<std::string> fields;
  // "<failure>: ...: <request>, server <host:port>, status <n>, ..."
  const size_t colon = text.find(": ");
  fields.push_back("FAILURE=" + text.substr(0, colon));
  const size_t server = text.find(", server ");
  if (server != std::string::npos) {
    const size_t begin = text.rfind(": ", server);
    if (begin != std::string::npos) fields.push_back("STEP=" + text.substr(begin + 2, server - begin - 2));
    const size_t hostAt = server + 9;
    fields.push_back("HOST=" + text.substr(hostAt, text.find(',', hostAt) - hostAt));
  }
  const size_t status = text.find(", status ");
  if (status != std::string::npos) {
    const size_t at = status + 9;
    const size_t end = text.find_first_not_of("0123456789", at);
    fields.push_back("STATUS=" + text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return fields;
}

void DebugOutput(const char* text) {
  if (!text) return;
  OpenSyslogOnce();
  // The fixed format keeps percent signs in text from being interpreted.
  syslog(LOG_DEBUG, "%s", text);
  AppendDebugOutputCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  // Whoever started the wizard from a terminal reads the cause there, one line.
  if (isatty(STDERR_FILENO)) fprintf(stderr, "%s: %s\n", kSyslogIdent, text);
  if (!JournalRunning() || !JournalWarning(text)) {
    OpenSyslogOnce();
    syslog(LOG_WARNING, "%s", text);
  }
  AppendDebugOutputCopy("warning: ", text);
}
