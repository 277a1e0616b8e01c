// pellanor-screenshot OUT.png: writes the root window of $DISPLAY to a PNG file.
#include <cstdio>

#include "testkit/screenshot.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  Screenshot shot;
  if (!shot.Capture()) {
    std::fprintf(stderr, "pellanor-screenshot: cannot read the screen of the display\n");
    return 1;
  }
  if (!shot.WritePng(argv[1])) {
    std::fprintf(stderr, "pellanor-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
