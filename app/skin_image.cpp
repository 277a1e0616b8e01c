#include "app/skin_image.h"

#include "app/display_scale.h"
#include "platform/png_image.h"
#include "platform/resource.h"

SkinImage::SkinImage(int width, int height, std::vector<unsigned char> rgba)
    : width_(width), height_(height), decoded_(true), rgba_(std::move(rgba)) {
  rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
}

SkinImage::SkinImage(int width, int height, std::vector<unsigned char> rgba, std::vector<unsigned char> flattenedRgb)
    : width_(width), height_(height), depth_(3), decoded_(true), rgba_(std::move(rgba)), rgb_(std::move(flattenedRgb)) {
  rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
  rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
}

SkinImage::SkinImage(int width, int height, const unsigned char* png, size_t pngSize)
    : width_(width), height_(height), png_(png), pngSize_(pngSize) {}

SkinImage::~SkinImage() = default;

void SkinImage::Decode() const {
  if (decoded_) return;
  decoded_ = true;
  PngImage decoded;
  if (DecodePng(png_, pngSize_, &decoded) && decoded.width == width_ && decoded.height == height_)
    rgba_.swap(decoded.rgba);
  else
    rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 0);  // nothing shows
  if (depth_ == 3) rgb_ = FlattenRgba(rgba_, flattenFill_);
}

const std::vector<unsigned char>& SkinImage::Pixels() const {
  Decode();
  return rgba_;
}

std::vector<unsigned char> FlattenRgba(const std::vector<unsigned char>& rgba, unsigned rgb) {
  const unsigned under[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
  size_t count = rgba.size() / 4;
  std::vector<unsigned char> out(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = &rgba[i * 4];
    unsigned a = p[3];
    // Adding 127 rounds to nearest: 200 at alpha 128 over 101 gives (38427 + 127) / 255 = 151,
    // where plain truncation gives 150.
    for (int k = 0; k < 3; ++k)
      out[i * 3 + k] = static_cast<unsigned char>((p[k] * a + under[k] * (255 - a) + 127) / 255);
  }
  return out;
}

void SkinImage::FlattenOver(unsigned rgb) {
  if (depth_ == 3) return;
  depth_ = 3;
  flattenFill_ = rgb;
  native_.reset();
  if (decoded_) rgb_ = FlattenRgba(rgba_, rgb);
}

namespace {

std::unique_ptr<SkinImage> FromResource(const ResourceBytes& bytes) {
  int width = 0, height = 0;
  if (!bytes || !ReadPngSize(bytes.data, bytes.size, &width, &height)) return nullptr;
  return std::make_unique<SkinImage>(width, height, bytes.data, bytes.size);
}

}  // namespace

std::unique_ptr<SkinImage> LoadSkinImage(const char* resourceName, const char* type) {
  // The picture made for the display scale.
  return FromResource(FindResource(type, ScaledResourceName(resourceName).c_str()));
}

std::unique_ptr<SkinImage> LoadSkinImage(int resourceId, const char* type) {
  return FromResource(FindResource(type, resourceId));
}
