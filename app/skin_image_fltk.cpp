// The FLTK form of a skin image: an Fl_RGB_Image over the decoded (or flattened) pixels.
#include <FL/Fl_Image.H>

#include "app/skin_image.h"

struct SkinImage::Native {
  Fl_RGB_Image image;
  Native(const unsigned char* pixels, int w, int h, int depth) : image(pixels, w, h, depth) {}
};

void SkinImage::NativeDeleter::operator()(Native* native) const { delete native; }

const SkinImage::Native& SkinImage::NativeImage() const {
  if (!native_) {
    Decode();
    const unsigned char* pixels = depth_ == 3 ? rgb_.data() : rgba_.data();
    native_.reset(new Native(pixels, width_, height_, depth_));
  }
  return *native_;
}

const Fl_RGB_Image* SkinImage::Image() const { return &NativeImage().image; }

void SkinImage::Draw(int x, int y) const { const_cast<Fl_RGB_Image&>(NativeImage().image).draw(x, y); }
