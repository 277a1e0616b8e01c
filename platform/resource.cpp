/*
 * Both lookups scan the embedded table from its start and return the first match, pointing into
 * the table's own bytes.
 */
#include "platform/resource.h"

#include <strings.h>

#include "platform/resource_table.h"

ResourceBytes FindResource(const char* type, const char* name) {
  if (!type || !name || !*name) return {};
  for (unsigned long i = 0; i < kResourceCount; ++i) {
    const ResourceEntry& e = kResourceTable[i];
    if (e.id < 0 && strcasecmp(e.type, type) == 0 && strcasecmp(e.name, name) == 0)
      return {e.data, e.size};
  }
  return {};
}

ResourceBytes FindResource(const char* type, int id) {
  // Named entries carry id -1, so a negative id would otherwise match one.
  if (!type || id < 0) return {};
  for (unsigned long i = 0; i < kResourceCount; ++i) {
    const ResourceEntry& e = kResourceTable[i];
    if (e.id == id && strcasecmp(e.type, type) == 0) return {e.data, e.size};
  }
  return {};
}
