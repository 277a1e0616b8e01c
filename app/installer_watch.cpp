// The installer's life as the wizard follows it: its start, the messages it may send, and
// its end, noticed from the event loop's own wait whenever it comes.
#include <cstring>

#include "app/format_text.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/message_pump.h"
#include "support/log_channel.h"

namespace {

constexpr char kInstallerPrefix[] = "dim-";

}  // namespace

bool CLauncher2Dlg::StartInstaller(const SealedProgram& program, const std::vector<std::string>& argv,
                                   std::string* error) {
  m_bInstallerReported = false;
  if (!m_processInfo.Start(program, argv, m_strTempFolder, error)) return false;
  m_bInstallerRunning = true;
  std::string watchError;
  if (!m_installerWatch.Watch(&m_processInfo, [this] { OnInstallerEnded(); }, &watchError))
    LogChannel(LOG_SYSTEM_WARNING).WriteLine("Installer end not watched: %s", watchError.c_str());
  return true;
}

void CLauncher2Dlg::OnInstallerEnded() {
  // What the installer sent before it ended is handled first: a report of its outcome may
  // still be on its way through the display server.
  SettlePendingMessages();
  m_bInstallerRunning = false;
  const std::string how = ExitDescription(m_processInfo);
  if (m_bEnded) return;
  if (m_bInstallerReported) {
    LogChannel(LOG_DEBUGGER).WriteLine("Installer ended after its report: %s", how.c_str());
    return;
  }
  LogChannel(LOG_SYSTEM_WARNING).WriteLine("Installer stopped before the end: %s", how.c_str());
  ShowInstallFailureText(FormatText(Tr("IDS_INSTALLER_STOPPED"), m_processInfo.ExitCode()));
}

bool CLauncher2Dlg::OnNamedMessage(const char* name, long p1, long p2) {
  if (name && std::strncmp(name, kInstallerPrefix, sizeof kInstallerPrefix - 1) == 0 && !m_bInstallerRunning)
    return true;  // not from an installer of ours: consumed, and nothing changes
  return WindowProc(name, p1, p2);
}
