/*
 * Turns a PNG resource into a bitmap that can be drawn with its own transparency. LoadSkinBitmap
 * finds the bytes, has DecodePng run them through WIC into a plain pixel vector, and copies that
 * into a DIB section which the SkinBitmap then owns and deletes. It asks for premultiplied pixels
 * because the blend in Draw needs them. A failure on the way gives null.
 */
#include "app/win32/skin_bitmap.h"

#include <wincodec.h>

#include <cstring>

// The program's own resource lookup, not the window system's macro of the same name.
#undef FindResource
#include "platform/resource.h"

namespace {

// One COM object released with its owner.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Hands a COM call the slot to fill. Whatever the slot held is not released, so a pointer is
  // filled once.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

}  // namespace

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

bool DecodePng(const unsigned char* png, size_t size, bool premultiplied, std::vector<unsigned char>* bgra,
               int* width, int* height) {
  // Every call balances its own initialisation; an apartment already set up stays as it is.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  {
    // These pointers release at the end of the inner block, before CoUninitialize runs; a release
    // after it would call into COM already shut down.
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> converted;
    UINT w = 0, h = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(png), static_cast<DWORD>(size))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(WICConvertBitmapSource(premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA,
                                         frame.p, &converted)) &&
        SUCCEEDED(converted->GetSize(&w, &h)) && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      // The 16384 limit keeps the sizes below within 32 bits: 16384 * 4 * 16384 is 1,073,741,824.
      bgra->assign(static_cast<size_t>(w) * h * 4, 0);
      if (SUCCEEDED(converted->CopyPixels(nullptr, w * 4, w * 4 * h, bgra->data()))) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        ok = true;
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return ok;
}

std::unique_ptr<SkinBitmap> LoadSkinBitmap(const char* resourceName) {
  ResourceBytes png = FindResource("PNG", resourceName);
  std::vector<unsigned char> pixels;
  int w = 0, h = 0;
  if (!png || !DecodePng(png.data, png.size, true, &pixels, &w, &h)) return nullptr;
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
  // One copy is enough, since 32-bit rows need no padding in either buffer: a width of 10 is 40
  // bytes in both.
  memcpy(bits, pixels.data(), pixels.size());
  return std::make_unique<SkinBitmap>(bitmap, w, h);
}
