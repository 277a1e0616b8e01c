// Writing the generated images: PNG (8-bit RGBA) and the 24-bit BMP of the window shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba: width * height * 4 bytes, top-down rows. Returns false with a message on stderr.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// rgb: width * height * 3 bytes, top-down rows; written bottom-up with 4-byte row padding,
// BITMAPFILEHEADER + BITMAPINFOHEADER, no compression.
bool WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
