// pellanor-launcher: the wizard.
#include <signal.h>

#include "app/launcher_app.h"
#include "platform/core_dumps.h"

int main(int argc, char** argv) {
  // Before anything can hold a password: no core dump will ever carry one.
  DisableCoreDumps();
  // Ctrl+C in the terminal that started the wizard must not kill it half-way.
  signal(SIGINT, SIG_IGN);
  CLauncherApp& app = TheApp();
  app.SetCommandLine(argc, argv);
  app.InitInstance();
  return app.ExitInstance();
}
