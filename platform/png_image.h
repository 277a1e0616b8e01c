// PNG decoding and encoding with libpng's simplified API. Decoded pixels are 8-bit RGBA,
// not premultiplied, rows top to bottom without padding.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes
};

// Largest side accepted, so a corrupt header cannot ask for gigabytes.
constexpr int kMaxPngSide = 8192;

// Reads only the header: the image's size, without decoding any pixel. False when the
// bytes do not start a PNG of an acceptable size.
bool ReadPngSize(const unsigned char* data, size_t size, int* width, int* height);
// False (and an empty image) when the bytes are not a decodable PNG.
bool DecodePng(const unsigned char* data, size_t size, PngImage* out);
// Writes 8-bit pixels with 3 (RGB) or 4 (RGBA) channels; false on any failure, and then
// no file is left behind.
bool WritePngFile(const std::string& path, int width, int height, const unsigned char* pixels, int channels);
