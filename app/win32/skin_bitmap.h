// A skin picture on Win32: a PNG of the program's resources decoded by WIC into a 32-bit
// premultiplied DIB section, drawn at its natural size with AlphaBlend over what is
// already painted (the same blend as on Linux: source over, straight alpha in the file).
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

class SkinBitmap {
 public:
  SkinBitmap(HBITMAP bitmap, int width, int height) : bitmap_(bitmap), width_(width), height_(height) {}
  ~SkinBitmap();
  SkinBitmap(const SkinBitmap&) = delete;
  SkinBitmap& operator=(const SkinBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void Draw(HDC dc, int x, int y) const;

 private:
  HBITMAP bitmap_;
  int width_;
  int height_;
};

// The resource of type "PNG" with this name at the process's display scale ("NAME@150"); null when it is missing or no PNG.
std::unique_ptr<SkinBitmap> LoadSkinBitmap(const char* resourceName);
