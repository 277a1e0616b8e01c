/*
 * Wraps libpng's png_image, which each function zeroes and stamps with a version before handing it
 * to the library. Reading goes in two steps: the begin call parses the header, then the finish
 * call decodes pixels once the side limits have passed. Writing is a single call into a temporary
 * file followed by a rename. The functions share no state.
 */
#include "platform/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool ReadPngSize(const unsigned char* data, size_t size, int* width, int* height) {
  if (!data || size < 8 || !width || !height) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  // The outputs are filled even when this is false, so callers must look at the result before
  // using them.
  bool ok = image.width > 0 && image.height > 0 && image.width <= kMaxPngSide && image.height <= kMaxPngSide;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  png_image_free(&image);
  return ok;
}

bool DecodePng(const unsigned char* data, size_t size, PngImage* out) {
  if (!out) return false;
  *out = PngImage();
  if (!data || size < 8) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide || image.height > kMaxPngSide) {
    png_image_free(&image);
    return false;
  }
  // Must be set before sizing the buffer: PNG_IMAGE_SIZE depends on it, and libpng converts gray
  // or palette images to it. A 10 by 5 image needs 200 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgba.swap(pixels);
  return true;
}

bool WritePngFile(const std::string& path, int width, int height, const unsigned char* pixels, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Written under a temporary name and renamed, so a failure never leaves half a file.
  std::string temp = path + ".tmp";
  // The row stride of 0 tells libpng that rows are packed, width * channels bytes each.
  bool ok = png_image_write_to_file(&image, temp.c_str(), 0, pixels, 0, nullptr) != 0;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}
