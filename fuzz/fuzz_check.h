// A property a fuzz target asserts: when it does not hold, the input is a finding, so the
// process stops with a message and libFuzzer saves the input as a crash artifact.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                              \
  do {                                                                           \
    if (!(condition)) {                                                          \
      fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, what); \
      abort();                                                                   \
    }                                                                            \
  } while (0)
