/*
 * Snaps a rendered face to full or zero alpha and writes its outline, either as a BMP that keeps
 * the colours or as a two-colour PNG. All three functions test alpha against one threshold, so a
 * face yields the same outline before and after cutting. Both writers rename a finished temporary
 * file over the target.
 */
#include "tools/skin_build/window_cut.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/png_image.h"

namespace {

constexpr unsigned char kHalfCovered = 128;

// Low byte first, as BMP requires, whatever the byte order of the host.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

}  // namespace

void CutToOutline(PngImage* face) {
  for (size_t i = 0; i + 3 < face->rgba.size(); i += 4) {
    unsigned char* p = &face->rgba[i];
    if (p[3] >= kHalfCovered) {
      p[3] = 255;
    } else {
      p[0] = p[1] = p[2] = p[3] = 0;
    }
  }
}

bool WriteShapeBitmap(const PngImage& face, const std::string& path, std::string* error) {
  const uint32_t width = static_cast<uint32_t>(face.width), height = static_cast<uint32_t>(face.height);
  // BMP rows end on a 4-byte boundary: a width of 683 needs 2049 bytes and takes 2052.
  const uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * height;
  const uint32_t headerBytes = 14 + 40;
  std::vector<uint8_t> out;
  out.reserve(headerBytes + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, headerBytes + imageBytes);
  Put32(out, 0);            // reserved
  Put32(out, headerBytes);  // offset of the pixels
  Put32(out, 40);           // BITMAPINFOHEADER
  Put32(out, width);
  Put32(out, height);  // positive: bottom-up rows
  Put16(out, 1);       // planes
  Put16(out, 24);      // bits per pixel
  Put32(out, 0);       // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The test comes before the decrement, so y runs from height - 1 down to 0 and the unsigned
  // counter never wraps inside the body.
  for (uint32_t y = height; y-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &face.rgba[(static_cast<size_t>(y) * width + x) * 4];
      uint8_t r = 255, g = 0, b = 255;
      if (p[3] >= kHalfCovered) {
        r = p[0], g = p[1], b = p[2];
        if (r == 255 && g == 0 && b == 255) r = 254;
      }
      out.push_back(b);  // stored blue, green, red
      out.push_back(g);
      out.push_back(r);
    }
    for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  const std::string temporary = path + ".tmp";
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  // Checked only after close, which flushes the buffer, so a failed open, write or flush all stop
  // the rename.
  if (!file || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteShapeMask(const PngImage& face, const std::string& path, std::string* error) {
  // The buffer starts black, so the loop only has to set red and blue of the outside pixels.
  std::vector<unsigned char> rgb(static_cast<size_t>(face.width) * face.height * 3, 0);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    if (face.rgba[i * 4 + 3] >= kHalfCovered) continue;
    rgb[i * 3] = 255;
    rgb[i * 3 + 2] = 255;
  }
  const std::string temporary = path + ".tmp";
  if (!WritePngFile(temporary, face.width, face.height, rgb.data(), 3) ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
