// Windows writes no core file; what would carry the password out is Windows Error
// Reporting's crash dump and its dialog. A process of the same user can still read this
// one's memory (that needs a different security descriptor of the process, which the
// design does not ask for): the crash path alone is closed here.
#include "platform/core_dumps.h"

#include <windows.h>

bool DisableCoreDumps() {
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  return true;
}
