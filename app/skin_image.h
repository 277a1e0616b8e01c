// A skin image: drawn at its natural size, alpha-blended over what is painted.
//
// An image made from PNG bytes knows its size from the header at once and decodes its
// pixels the first time they are needed, so pictures that only show later (hover and
// disabled states, other pages) cost nothing at start-up. The window system's form of the
// picture is made when it is first drawn (app/skin_image_fltk.cpp on FLTK).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class Fl_RGB_Image;

class SkinImage {
 public:
  // rgba: width * height * 4 bytes, not premultiplied.
  SkinImage(int width, int height, std::vector<unsigned char> rgba);
  // Already decoded and already blended over a plain colour (see FlattenOver).
  SkinImage(int width, int height, std::vector<unsigned char> rgba, std::vector<unsigned char> flattenedRgb);
  // png must stay valid as long as the image (resources do); the size is the header's.
  SkinImage(int width, int height, const unsigned char* png, size_t pngSize);
  ~SkinImage();
  SkinImage(const SkinImage&) = delete;
  SkinImage& operator=(const SkinImage&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Straight RGBA, width * height * 4 bytes (transparent when the pixels would not decode).
  const std::vector<unsigned char>& Pixels() const;
  // Draws with its top-left corner at (x, y) of the current drawing surface (FLTK).
  void Draw(int x, int y) const;
  // The FLTK image (for window icons).
  const Fl_RGB_Image* Image() const;
  // Blends the image once over a plain colour (0xRRGGBB) and keeps it without alpha, for
  // a picture always drawn over that colour: the result on screen is the same, and
  // drawing needs no blending any more. A picture not decoded yet is blended when it is.
  void FlattenOver(unsigned rgb);

 private:
  void Decode() const;
  // The window system's form of the picture, made from the pixels on first use.
  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };
  const Native& NativeImage() const;

  int width_;
  int height_;
  int depth_ = 4;
  unsigned flattenFill_ = 0;  // the colour of FlattenOver, applied at decoding
  const unsigned char* png_ = nullptr;
  size_t pngSize_ = 0;
  mutable bool decoded_ = false;
  mutable std::vector<unsigned char> rgba_;  // must outlive native_, which may point into it
  mutable std::vector<unsigned char> rgb_;   // the flattened picture, when there is one
  mutable std::unique_ptr<Native, NativeDeleter> native_;
};

// Straight RGBA blended over a plain colour (0xRRGGBB): RGB, 3 bytes per pixel.
std::vector<unsigned char> FlattenRgba(const std::vector<unsigned char>& rgba, unsigned rgb);

// The resource of type "PNG" with this name (or of the given type) at the display scale
// (app/display_scale.h); null when the resource is missing or is no PNG.
std::unique_ptr<SkinImage> LoadSkinImage(const char* resourceName, const char* type = "PNG");
std::unique_ptr<SkinImage> LoadSkinImage(int resourceId, const char* type);
