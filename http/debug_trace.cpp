#include "http/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "config/settings_keys.h"

namespace {
constexpr size_t kLineSize = 16384;
}

DebugTrace::DebugTrace() : level_(DebugLevel()), channel_(0) {
  if (level_ == 0) return;
  channel_.SetFlags(LOG_DEBUG_FILE_PRESET);
  channel_.Open(DebugLogPath().c_str());
}

void DebugTrace::Line(const char* format, ...) {
  if (level_ == 0) return;
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  channel_.WriteLine("%s", text);
}
