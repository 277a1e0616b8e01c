// PNG decoding on Windows with WIC, in the layout GDI draws: 32-bit BGRA rows, top-down.
#pragma once

#include <cstddef>
#include <vector>

// premultiplied: the colours already multiplied by alpha, as AlphaBlend wants them.
bool DecodePngBgra(const unsigned char* png, size_t size, bool premultiplied, std::vector<unsigned char>* bgra,
                   int* width, int* height);
