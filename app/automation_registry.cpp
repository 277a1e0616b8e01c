// The object system where there is none (Linux): it always starts, and there is nothing to
// register; the automation object stays in-process.
#include "app/launcher2_dlg_auto_proxy.h"
#include "app/launcher_app.h"

bool InitialiseObjectSystem() { return true; }
void ShutDownObjectSystem() {}
std::string ObjectSystemFailureText() { return kOleFailureText; }
void RegisterClassFactories() {}
void RevokeClassFactories() {}
void UpdateRegistryAll() {}
