// Lookup of the resources compiled into the program.
#pragma once

#include <cstddef>

struct ResourceBytes {
  const unsigned char* data = nullptr;  // followed by one zero byte; null when missing
  size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

// Type and name are compared ignoring letter case, as resource lookups do.
ResourceBytes FindResource(const char* type, const char* name);
ResourceBytes FindResource(const char* type, int id);
