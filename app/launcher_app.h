// The application object: prepares the process-wide state, runs the wizard modally and
// cleans up after it. It has no message loop of its own.
#pragma once

#include <string>
#include <vector>

class CLauncher2Dlg;
class LogChannel;

// Text of the start-up failure of the object system (string resource 100); empty in this
// configuration.
inline constexpr const char* kOleFailureText = "";

class CLauncherApp {
 public:
  // Always false: the process ends after the dialog.
  bool InitInstance();
  // Removes the temporary folders no live run holds, releases the layout, empties the
  // localisation table and clears the error context. Returns the exit code.
  int ExitInstance();

  void SetCommandLine(int argc, char** argv);
  // Started by an automation client ("-Embedding", "/Embedding", "-Automation", "/Automation").
  bool RunEmbedded() const;

  // Automation clients hold the application while they hold an object.
  void LockApp() { ++m_nLockCount; }
  void UnlockApp() {
    if (m_nLockCount > 0) --m_nLockCount;
  }
  int LockCount() const { return m_nLockCount; }

  CLauncher2Dlg* m_pMainWnd = nullptr;

 private:
  std::vector<std::string> m_arguments;
  int m_nLockCount = 0;
};

CLauncherApp& TheApp();

// The process-wide diagnostic channel handed to the folder set-up (debugger, file,
// indentation).
LogChannel& ApplicationLog();
