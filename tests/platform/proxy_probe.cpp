// Prints the proxy the system names for a URL (empty line: none), so a test can ask with
// the desktop settings of its own environment in a fresh process.
#include <cstdio>

#include "platform/system_proxy.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%s\n", SystemProxyFor(argv[1]).c_str());
  return 0;
}
