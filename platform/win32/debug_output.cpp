// The debugger output is the system's own: OutputDebugStringA (DebugView, a debugger).
#include "platform/debug_output.h"
#include "platform/debug_output_copy.h"

#include <windows.h>

#include <string>

void DebugOutput(const char* text) {
  if (!text) return;
  OutputDebugStringA(text);
  AppendDebugOutputCopy("", text);
}

void WarningOutput(const char* text) {
  if (!text) return;
  OutputDebugStringA((std::string("warning: ") + text).c_str());
  AppendDebugOutputCopy("warning: ", text);
}
