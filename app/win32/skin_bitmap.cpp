#include "app/win32/skin_bitmap.h"

#include <wincodec.h>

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
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

std::unique_ptr<SkinBitmap> LoadSkinBitmap(const char* resourceName) {
  ResourceBytes png = FindResource("PNG", resourceName);
  if (!png) return nullptr;
  // Every call balances its own initialisation; an apartment already set up stays as it is.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::unique_ptr<SkinBitmap> result;
  {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> converted;
    UINT w = 0, h = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data), static_cast<DWORD>(png.size))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.p, &converted)) &&
        SUCCEEDED(converted->GetSize(&w, &h)) && w > 0 && h > 0) {
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = static_cast<LONG>(w);
      info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down, as WIC copies the rows
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bitmap && SUCCEEDED(converted->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits)))) {
        result = std::make_unique<SkinBitmap>(bitmap, static_cast<int>(w), static_cast<int>(h));
      } else if (bitmap) {
        DeleteObject(bitmap);
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}
