#include "app/launcher_app.h"

#include "app/command_line.h"
#include "app/control_ids.h"
#include "app/launcher2_dlg.h"
#include "app/launcher2_dlg_auto_proxy.h"
#include "app/run_temp_folder.h"
#include "config/folder_layout.h"
#include "config/localisation_table.h"
#include "platform/message_box.h"
#include "platform/wizard_instance.h"
#include "support/error_context.h"
#include "support/log_channel.h"

CLauncherApp& TheApp() {
  static CLauncherApp app;
  return app;
}

LogChannel& ApplicationLog() {
  static LogChannel channel(LOG_APPLICATION_PRESET);
  return channel;
}

void CLauncherApp::SetCommandLine(int argc, char** argv) {
  m_arguments.clear();
  for (int i = 1; i < argc; ++i) m_arguments.emplace_back(argv[i]);
}

bool CLauncherApp::RunEmbedded() const {
  for (const std::string& a : m_arguments)
    if (IsAutomationSwitch(a)) return true;
  return false;
}

bool CLauncherApp::InitInstance() {
  if (!InitialiseObjectSystem()) {
    MessageBox("", ObjectSystemFailureText().c_str());
    return false;
  }
  // One wizard per customer session: a second start brings the running one to the front
  // and ends, so two wizards never follow the same installer's messages.
  WizardInstance instance;
  if (!instance.Claim()) {
    WizardInstance::RaiseRunning();
    return false;
  }
  // The process-wide folders; the launcher creates none of the service's folders.
  SetupLayout(IDR_LOCALISATION, &ApplicationLog(), true);
  // The class factory registered as running when an automation client started us.
  if (RunEmbedded()) RegisterClassFactories();
  else UpdateRegistryAll();
  // The wizard, modally; its result is not used.
  {
    CLauncher2Dlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }
  return false;
}

int CLauncherApp::ExitInstance() {
  // The temporary folders of every run that has ended, this one included.
  std::string root = Layout().UserDataFolder + kTempRootName + "/";
  if (!Layout().UserDataFolder.empty()) RemoveUnusedRunFolders(root, &TheRunTempFolder());
  ReleaseLayout();
  TheLocalisationTable().Clear();
  TheErrorContext().ClearContext();
  // The class factory withdrawn, the object system ended last.
  RevokeClassFactories();
  ShutDownObjectSystem();
  return 0;
}
