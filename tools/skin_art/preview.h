// A mock-up of the wizard built from the skin images, to judge the artwork as a whole:
// the login page above, the install page below, and every button state in a strip.
#pragma once

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/skin_fonts.h"
#include "tools/skin_art/skin_set.h"

Canvas RenderPreview(const SkinSet& skin, const SkinFonts& fonts);
