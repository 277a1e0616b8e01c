#include "app/win32/skin_bitmap.h"

#include <cstring>

// The program's own resource lookup, not the window system's macro of the same name.
#undef FindResource
#include "app/display_scale.h"
#include "platform/resource.h"
#include "platform/win32/png_bgra.h"

SkinBitmap::~SkinBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
}

void SkinBitmap::Draw(HDC dc, int x, int y) const {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  // The constant alpha of 255 leaves the per-pixel alpha alone in charge.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  // A bitmap still selected into a DC cannot be deleted, so it comes out first.
  SelectObject(source, old);
  DeleteDC(source);
}

std::unique_ptr<SkinBitmap> LoadSkinBitmap(const char* resourceName) {
  ResourceBytes png = FindResource("PNG", ScaledResourceName(resourceName).c_str());
  std::vector<unsigned char> pixels;
  int w = 0, h = 0;
  if (!png || !DecodePngBgra(png.data, png.size, true, &pixels, &w, &h)) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down, as WIC gives the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  memcpy(bits, pixels.data(), pixels.size());
  return std::make_unique<SkinBitmap>(bitmap, w, h);
}
