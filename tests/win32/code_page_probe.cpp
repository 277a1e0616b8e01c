// Prints the ANSI code page Wine gave this process (taken from the Unix locale), so a
// test run under a locale can tell which code page its wizard ran under.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("%u\n", GetACP());
  return 0;
}
