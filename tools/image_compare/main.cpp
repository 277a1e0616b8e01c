// pellanor-image-compare A.png B.png X Y WIDTH HEIGHT LEVEL MAX_PERCENT
//   Compares the area (X, Y, WIDTH, HEIGHT) of two screenshots: prints the share of its
//   pixels whose red, green or blue values differ by more than LEVEL, and exits 0 when that
//   share is at most MAX_PERCENT, 1 when it is more, 2 for a bad call or unreadable files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "image_difference.h"

namespace {

bool ReadPng(const char* path, PngImage* image) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? DecodePng(bytes.data(), bytes.size(), image) : false;
}

bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 1000000) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Area area;
  int level = 0;
  char* end = nullptr;
  double maxPercent = argc == 9 ? std::strtod(argv[8], &end) : -1;
  if (argc != 9 || !ParseInt(argv[3], &area.x) || !ParseInt(argv[4], &area.y) || !ParseInt(argv[5], &area.width) ||
      !ParseInt(argv[6], &area.height) || !ParseInt(argv[7], &level) || !end || *end || maxPercent < 0) {
    std::fprintf(stderr, "usage: pellanor-image-compare A.png B.png X Y WIDTH HEIGHT LEVEL MAX_PERCENT\n");
    return 2;
  }
  PngImage a, b;
  if (!ReadPng(argv[1], &a) || !ReadPng(argv[2], &b)) {
    std::fprintf(stderr, "pellanor-image-compare: cannot read %s or %s as PNG\n", argv[1], argv[2]);
    return 2;
  }
  Difference d = CompareArea(a, b, area, level);
  if (!d.comparable) {
    std::fprintf(stderr, "pellanor-image-compare: the area is not inside both pictures\n");
    return 2;
  }
  std::printf("%lld of %lld pixels differ by more than %d: %.2f %% (at most %.2f %%)\n", d.differing, d.pixels, level,
              d.Percent(), maxPercent);
  return d.Percent() <= maxPercent ? 0 : 1;
}
