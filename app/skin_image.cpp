#include "app/skin_image.h"

#include <FL/Fl_Image.H>

#include "platform/png_image.h"
#include "platform/resource.h"

SkinImage::SkinImage(int width, int height, std::vector<unsigned char> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  image_ = std::make_unique<Fl_RGB_Image>(rgba_.data(), width_, height_, 4);
}

SkinImage::~SkinImage() = default;

void SkinImage::Draw(int x, int y) const { image_->draw(x, y); }

namespace {

std::unique_ptr<SkinImage> Decode(const ResourceBytes& bytes) {
  if (!bytes) return nullptr;
  PngImage png;
  if (!DecodePng(bytes.data, bytes.size, &png)) return nullptr;
  return std::make_unique<SkinImage>(png.width, png.height, std::move(png.rgba));
}

}  // namespace

std::unique_ptr<SkinImage> LoadSkinImage(const char* resourceName, const char* type) {
  return Decode(FindResource(type, resourceName));
}

std::unique_ptr<SkinImage> LoadSkinImage(int resourceId, const char* type) {
  return Decode(FindResource(type, resourceId));
}
