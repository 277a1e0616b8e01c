// The automation object of the wizard. Linux has no COM: the object, its hold on the
// application and the hide-instead-of-close rule exist in-process, and registering the
// class factory does nothing.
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

// The class factory: one proxy per request.
CLauncher2DlgAutoProxy* CreateAutoProxy();
// Registration of the class factories with the system: nothing to register on Linux.
void RegisterClassFactories();
void UpdateRegistryAll();
