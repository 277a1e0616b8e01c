/*
 * Encodes pixel arrays as PNG through libpng and as 24-bit BMP by hand. Each writer fills a file
 * named path plus .tmp and then hands it to Publish, which moves it into place. When writing or
 * renaming fails, a message is printed, the temporary file is removed and false is returned, so an
 * image already at path stays as it was.
 */
#include "tools/skin_art/image_files.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Images are written beside their final name and renamed over it, so an interrupted
// run never leaves a truncated image behind.
bool Publish(const std::string& temporary, const std::string& path) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "skin-art: cannot rename " << temporary << " to " << path << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image;
  // libpng's simplified API expects a zeroed struct with its version set before the write call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const std::string temporary = path + ".tmp";
  // The row stride of 0 tells libpng that the rows are tightly packed.
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::cerr << "skin-art: cannot write " << path << ": " << image.message << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return Publish(temporary, path);
}

namespace {

// Least significant byte first, as BMP requires, whatever the machine's own order: 54 is written
// as 36 00.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

}  // namespace

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15, and (15 + 3) & ~3 gives 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  const uint32_t headerBytes = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(headerBytes + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, headerBytes + imageBytes);
  Put32(out, 0);            // reserved
  Put32(out, headerBytes);  // offset of the pixels
  Put32(out, 40);           // BITMAPINFOHEADER
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: bottom-up rows
  Put16(out, 1);                              // planes
  Put16(out, 24);                             // bits per pixel
  Put32(out, 0);                              // BI_RGB
  Put32(out, imageBytes);
  // The field counts pixels per metre: 72 / 0.0254 is about 2835.
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      out.push_back(row[x * 3 + 2]);  // stored blue, green, red
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3 + 0]);
    }
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Buffered bytes may reach the disk only at this point, so the stream is tested after the
    // close, where a full disk shows up.
    file.close();
    if (!file) {
      std::cerr << "skin-art: cannot write " << path << "\n";
      std::remove(temporary.c_str());
      return false;
    }
  }
  return Publish(temporary, path);
}
