// The debugger output is the system's own: OutputDebugStringA (DebugView, a debugger).
#include "platform/debug_output.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Name of an environment variable that, when it names a file, makes every text sent to the
// debugger output be appended to that file as well (exactly as sent, no line end added).
// Tests read the debugger output this way, without a debugger attached.
constexpr const char kCopyVariable[] = "PELLANOR_DEBUG_OUTPUT";

void AppendCopy(const char* prefix, const char* text) {
  const char* path = getenv(kCopyVariable);
  if (!path || !*path) return;
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fputs(prefix, f);
  fwrite(text, 1, strlen(text), f);
  fclose(f);
}

}  // namespace

void DebugOutput(const char* text) {
  if (!text) return;
  OutputDebugStringA(text);
  AppendCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  OutputDebugStringA((std::string("warning: ") + text).c_str());
  AppendCopy("warning: ", text);
}
