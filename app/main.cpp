// pellanor-launcher: the wizard.
#include <signal.h>

#include "app/launcher_app.h"

int main(int argc, char** argv) {
  // Ctrl+C in the terminal that started the wizard must not kill it half-way.
  signal(SIGINT, SIG_IGN);
  CLauncherApp& app = TheApp();
  app.SetCommandLine(argc, argv);
  app.InitInstance();
  return app.ExitInstance();
}
