// The table of embedded resources generated at build time from resources/manifest.txt.
#pragma once

#include <cstddef>

struct ResourceEntry {
  const char* type;           // "PNG", "CSV", "BITMAP", "ICON"
  const char* name;           // empty for a numeric resource
  int id;                     // -1 for a named resource
  const unsigned char* data;  // followed by one zero byte
  unsigned long size;
};

extern const ResourceEntry kResourceTable[];
extern const unsigned long kResourceCount;
