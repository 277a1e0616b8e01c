// The runs of a shape bitmap: no window system involved, so every build shares it.
#include <cstdint>

#include "platform/window_shape.h"

namespace {

// The top byte is widened to unsigned first, because shifting a value of 128 or more by 24 would
// overflow a signed int.
uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr int kMaxSide = 16384;

// The runs of non-magenta pixels, row by row from the top; pixel(x, y) points at red,
// green and blue at the offsets given.
template <typename Pixel>
void CollectRuns(int width, int height, int red, int green, int blue, Pixel pixel, ShapeBitmap* out) {
  out->width = width;
  out->height = height;
  for (int y = 0; y < height; ++y) {
    auto magenta = [&](int x) {
      const unsigned char* p = pixel(x, y);
      return p[red] == 255 && p[green] == 0 && p[blue] == 255;
    };
    int x = 0;
    while (x < width) {
      while (x < width && magenta(x)) ++x;
      int start = x;
      while (x < width && !magenta(x)) ++x;
      if (x > start) out->rects.push_back({start, y, x - start, 1});
    }
  }
}

}  // namespace

bool ShapeFromBitmap(const unsigned char* data, size_t size, ShapeBitmap* out) {
  if (!out) return false;
  *out = ShapeBitmap();
  if (!data) return false;
  size_t infoAt = 0;
  size_t pixelsAt = 0;
  bool hasFileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
  if (hasFileHeader) {
    if (size < kFileHeaderSize + kInfoHeaderSize) return false;
    infoAt = kFileHeaderSize;
    pixelsAt = Le32(data + 10);
  }
  if (size < infoAt + kInfoHeaderSize) return false;
  const unsigned char* info = data + infoAt;
  uint32_t headerSize = Le32(info);
  if (headerSize < kInfoHeaderSize || headerSize > size - infoAt) return false;
  int32_t width = static_cast<int32_t>(Le32(info + 4));
  int32_t height = static_cast<int32_t>(Le32(info + 8));
  uint16_t bits = Le16(info + 14);
  uint32_t compression = Le32(info + 16);
  // BI_RGB only (BI_BITFIELDS with the standard masks is common for 32-bit files).
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  if (bits != 24 && bits != 32) return false;
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (!hasFileHeader) pixelsAt = headerSize + (compression == 3 ? 12 : 0);
  size_t bytesPerPixel = bits / 8;
  size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
  if (pixelsAt > size || stride * static_cast<size_t>(height) > size - pixelsAt) return false;

  CollectRuns(width, height, 2, 1, 0,
              [&](int x, int y) {
                const unsigned char* row =
                    data + pixelsAt + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
                return row + static_cast<size_t>(x) * bytesPerPixel;  // B, G, R
              },
              out);
  return true;
}

bool ShapeFromRgba(const unsigned char* rgba, int width, int height, ShapeBitmap* out) {
  if (!out) return false;
  *out = ShapeBitmap();
  if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  CollectRuns(width, height, 0, 1, 2,
              [&](int x, int y) { return rgba + (static_cast<size_t>(y) * width + x) * 4; }, out);
  return true;
}
