// The window face (IDR_BACKGR1) and the shape bitmap cut from the same outline.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/skin_fonts.h"

// True for the pixels inside the window's rounded outline. The face is opaque exactly
// there and the shape bitmap is magenta everywhere else.
std::vector<bool> WindowOutline();

Canvas RenderFace(const SkinFonts& fonts);

// 24-bit RGB rows for bitmap 132: the face's colours inside the outline, pure magenta
// (255, 0, 255) outside.
std::vector<uint8_t> ShapeBitmapPixels(const Canvas& face, const std::vector<bool>& inside);
