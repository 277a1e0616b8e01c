// The fonts of the labels: TrueType files found under the system font folder at run
// time, rendered with FreeType into coverage masks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/skin_art/canvas.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One line of rendered text. The pen starts at (originX, baselineY) of the mask.
struct TextMask {
  Mask mask;
  float originX = 0;
  float baselineY = 0;
  float advance = 0;  // pen movement over the whole text
};

class FontFace {
 public:
  explicit FontFace(FT_FaceRec_* face) : face_(face) {}
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // utf8 is laid out on one line with subpixel pen positions; tracking adds space
  // between letters.
  TextMask Render(const std::string& utf8, float pixelSize, float tracking = 0) const;
  float Advance(const std::string& utf8, float pixelSize, float tracking = 0) const;
  // Height of the capital letters above the baseline, for optical centring.
  float CapHeight(float pixelSize) const;

 private:
  FT_FaceRec_* face_;
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool ok() const { return library_ != nullptr; }
  // The first of the file names (e.g. "DejaVuSans-Bold.ttf") found under the font
  // folder, or null with a message on stderr naming what was looked for.
  const FontFace* Find(const std::vector<std::string>& fileNames);

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces_;  // released before the library
};
