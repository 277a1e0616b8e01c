// Every image of the skin, rendered in memory and named by its file.
#pragma once

#include <string>
#include <vector>

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/skin_fonts.h"

struct SkinImage {
  std::string file;  // e.g. "bnext_on.png"
  Canvas image;
};

struct SkinSet {
  Canvas face{1, 1};
  std::vector<bool> outline;  // inside the window's shape
  std::vector<SkinImage> pngs;

  const Canvas& Get(const std::string& file) const;
};

SkinSet RenderSkin(const SkinFonts& fonts);
