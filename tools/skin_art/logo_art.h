// The brand mark: an emblem (a warm badge holding two documents) and the wordmark.
#pragma once

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/skin_fonts.h"

// The emblem in the square (x, y)-(x + size, y + size).
void DrawEmblem(Canvas& canvas, float x, float y, float size);

// IDR_LOGO, 138 x 41: emblem and "Pellanor" in white, for the dark top of the face.
Canvas RenderLogo(const SkinFonts& fonts);
// The 48 x 48 window icon.
Canvas RenderIcon();
