/*
 * Appends a text to the file an environment variable names, reopening it per call.
 */
#include "platform/debug_output_copy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char kCopyVariable[] = "PELLANOR_DEBUG_OUTPUT";

}  // namespace

void AppendDebugOutputCopy(const char* prefix, const char* text) {
  const char* path = getenv(kCopyVariable);
  if (!path || !*path) return;
  // Binary append keeps earlier texts and leaves line ends unchanged.
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fputs(prefix, f);
  fwrite(text, 1, strlen(text), f);
  fclose(f);
}
