// The automation object of the wizard: its hold on the application and the
// hide-instead-of-close rule. On Windows a COM local server hands one to each client that
// creates "Launcher2.Application" (app/win32/automation_server_win32.cpp); Linux has no COM:
// the object exists in-process and the object system's functions do nothing
// (app/automation_registry.cpp).
#pragma once

class CLauncher2Dlg;

// ProgID and fixed identifiers of the automation server.
inline constexpr const char* kAutomationProgId = "Launcher2.Application";
inline constexpr const char* kAutomationClassId = "{6F1C2A4E-3B8D-4E57-9A10-5C7D2E9B4F31}";
inline constexpr const char* kAutomationInterfaceId = "{A83D5F12-7C64-4B9E-8E21-0D4F6B3A9C57}";

class CLauncher2DlgAutoProxy {
 public:
  // Locks the application and attaches itself to the application's main window.
  CLauncher2DlgAutoProxy();
  // Detaches from the dialog (when it still has one) and unlocks the application.
  ~CLauncher2DlgAutoProxy();
  CLauncher2DlgAutoProxy(const CLauncher2DlgAutoProxy&) = delete;
  CLauncher2DlgAutoProxy& operator=(const CLauncher2DlgAutoProxy&) = delete;

  CLauncher2Dlg* m_pDialog = nullptr;
};

#include <string>

// The class factory: one proxy per request.
CLauncher2DlgAutoProxy* CreateAutoProxy();

// The object system: started before anything else, ended last.
bool InitialiseObjectSystem();
void ShutDownObjectSystem();
// What the failure to start it shows (string resource 100).
std::string ObjectSystemFailureText();
// The class factory registered as running (an automation client started the program),
// withdrawn at the end; or the user's registry entries of the class rewritten (a normal start).
void RegisterClassFactories();
void RevokeClassFactories();
void UpdateRegistryAll();
