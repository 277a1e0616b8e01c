// PNG decoding with WIC (windowscodecs): the same straight RGBA rows as libpng gives on
// Linux, so the skin's pictures are the same pixels on both systems.
#include "platform/png_image.h"

#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <utility>

#include "platform/win32/png_bgra.h"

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

unsigned BigEndian32(const unsigned char* p) {
  return (static_cast<unsigned>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace

// The imaging factory of the calling thread, made once: making one per picture costs more
// under Wine than decoding a small one. Kept for the thread's life (never released: the
// thread's apartment may be gone by the time it ends).
IWICImagingFactory* ThreadFactory() {
  thread_local IWICImagingFactory* factory = nullptr;
  if (!factory &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))))
    factory = nullptr;
  return factory;
}

bool DecodePngBgra(const unsigned char* png, size_t size, bool premultiplied, std::vector<unsigned char>* bgra,
                   int* width, int* height) {
  int headerWidth = 0, headerHeight = 0;
  if (!bgra || !width || !height || !ReadPngSize(png, size, &headerWidth, &headerHeight)) return false;
  // Every call balances its own initialisation; an apartment already set up stays as it is.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  // The factory outlives this call only in an apartment someone else keeps (the program's).
  IWICImagingFactory* shared = com == S_FALSE || com == RPC_E_CHANGED_MODE ? ThreadFactory() : nullptr;
  {
    ComPtr<IWICImagingFactory> own;
    IWICImagingFactory* factory = shared;
    if (!factory && SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IWICImagingFactory, reinterpret_cast<void**>(&own))))
      factory = own.p;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> converted;
    UINT w = 0, h = 0;
    // Straight BGRA from the decoder; premultiplied here, as Wine's converter does it slowly.
    if (factory && SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(png), static_cast<DWORD>(size))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, &converted)) &&
        SUCCEEDED(converted->GetSize(&w, &h)) && static_cast<int>(w) == headerWidth &&
        static_cast<int>(h) == headerHeight) {
      bgra->assign(static_cast<size_t>(w) * h * 4, 0);
      if (SUCCEEDED(converted->CopyPixels(nullptr, w * 4, w * 4 * h, bgra->data()))) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        ok = true;
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  if (!ok) {
    bgra->clear();
    return false;
  }
  if (premultiplied) {
    for (size_t i = 0; i + 3 < bgra->size(); i += 4) {
      unsigned a = (*bgra)[i + 3];
      if (a == 255) continue;
      for (size_t k = 0; k < 3; ++k) (*bgra)[i + k] = static_cast<unsigned char>(((*bgra)[i + k] * a + 127) / 255);
    }
  }
  return true;
}

bool ReadPngSize(const unsigned char* data, size_t size, int* width, int* height) {
  // The signature, then the IHDR chunk: its length (13), its type, width and height.
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < 24 || !width || !height || memcmp(data, kSignature, 8) != 0 || memcmp(data + 12, "IHDR", 4) != 0)
    return false;
  unsigned w = BigEndian32(data + 16), h = BigEndian32(data + 20);
  if (w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool DecodePng(const unsigned char* data, size_t size, PngImage* out) {
  if (!out) return false;
  *out = PngImage();
  std::vector<unsigned char> pixels;
  int w = 0, h = 0;
  if (!DecodePngBgra(data, size, false, &pixels, &w, &h)) return false;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);  // BGRA to RGBA
  out->width = w;
  out->height = h;
  out->rgba = std::move(pixels);
  return true;
}
