/*
 * Finds TrueType files under the system font folder and turns lines of UTF-8 text into coverage
 * masks with FreeType. A FontLibrary owns the faces that Find loads, so it must outlive the
 * pointers it hands out. Render decodes the text, rasterises the glyphs one by one along a
 * fractional pen, then adds them into one mask. Size and transform are state kept in the FreeType
 * face, which is why they are set anew for each measurement.
 */
#include "tools/skin_art/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

// Where Debian's font packages (fonts-dejavu-core, fonts-liberation) install.
const char kFontFolder[] = "/usr/share/fonts";

// The lead byte gives the number of continuation bytes and the mask for its own bits. For C3 A9,
// extra is 1, C3 & 1F leaves 3, and (3 << 6) | 29 gives E9, the code of é. A sequence cut off by
// the end of the text yields the bits read so far.
std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

struct PlacedGlyph {
  int left, top, width, height;
  std::vector<unsigned char> pixels;
};

// At 72 dpi a point equals a pixel, and FreeType counts in 1/64 units: 12.25 pixels become 784.
void SetSize(FT_Face face, float pixelSize) {
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
}

}  // namespace

FontFace::~FontFace() { FT_Done_Face(face_); }

float FontFace::Advance(const std::string& utf8, float pixelSize, float tracking) const {
  return Render(utf8, pixelSize, tracking).advance;
}

float FontFace::CapHeight(float pixelSize) const {
  SetSize(face_, pixelSize);
  FT_Set_Transform(face_, nullptr, nullptr);
  if (FT_Load_Char(face_, 'H', FT_LOAD_TARGET_LIGHT) != 0) return pixelSize * 0.72f;
  return face_->glyph->metrics.horiBearingY / 64.0f;
}

TextMask FontFace::Render(const std::string& utf8, float pixelSize, float tracking) const {
  SetSize(face_, pixelSize);
  const int ascent = static_cast<int>(std::ceil(face_->size->metrics.ascender / 64.0));
  const int descent = static_cast<int>(std::ceil(-face_->size->metrics.descender / 64.0));
  const int pad = 2;

  std::vector<PlacedGlyph> glyphs;
  double pen = 0;  // pixels
  FT_UInt previous = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (previous && index && FT_HAS_KERNING(face_)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face_, previous, index, FT_KERNING_UNFITTED, &kern) == 0)
        pen += kern.x / 64.0;
    }
    // The glyph is rasterised at the pen's fractional part and its bitmap is then moved by the
    // whole part. A pen at 10.4 gives 10 pixels and an offset of 26/64.
    double whole = std::floor(pen);
    FT_Vector delta{static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0};
    FT_Set_Transform(face_, nullptr, &delta);
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      PlacedGlyph g;
      g.left = static_cast<int>(whole) + slot->bitmap_left;
      g.top = ascent - slot->bitmap_top;
      g.width = static_cast<int>(slot->bitmap.width);
      g.height = static_cast<int>(slot->bitmap.rows);
      // The next load reuses the slot, so the pixels are copied now, row by row because pitch may
      // exceed the width.
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
          g.pixels.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
      glyphs.push_back(std::move(g));
      // The unhinted advance keeps the spacing even at small sizes.
      pen += slot->linearHoriAdvance / 65536.0 + tracking;
    }
    previous = index;
  }
  // Tracking belongs between letters, so the one added after the last glyph is taken back.
  pen -= glyphs.empty() ? 0 : tracking;
  FT_Set_Transform(face_, nullptr, nullptr);

  // The box starts as the advance by the line height and grows for glyphs that reach beyond it, so
  // that each glyph pixel has a place in the mask.
  int minX = 0, maxX = static_cast<int>(std::ceil(pen)), minY = 0, maxY = ascent + descent;
  for (const PlacedGlyph& g : glyphs) {
    minX = std::min(minX, g.left);
    maxX = std::max(maxX, g.left + g.width);
    minY = std::min(minY, g.top);
    maxY = std::max(maxY, g.top + g.height);
  }
  TextMask out;
  out.mask.width = maxX - minX + 2 * pad;
  out.mask.height = maxY - minY + 2 * pad;
  out.mask.coverage.assign(static_cast<size_t>(out.mask.width) * out.mask.height, 0.0f);
  out.originX = static_cast<float>(pad - minX);
  out.baselineY = static_cast<float>(pad - minY + ascent);
  out.advance = static_cast<float>(pen);
  for (const PlacedGlyph& g : glyphs) {
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        size_t at = static_cast<size_t>(g.top - minY + pad + y) * out.mask.width +
                    static_cast<size_t>(g.left - minX + pad + x);
        float c = g.pixels[static_cast<size_t>(y) * g.width + x] / 255.0f;
        // Neighbouring glyphs may overlap, so their coverage is added and capped at 1.
        out.mask.coverage[at] = std::min(1.0f, out.mask.coverage[at] + c);
      }
    }
  }
  return out;
}

FontLibrary::FontLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
  else std::cerr << "skin-art: FreeType cannot start\n";
}

FontLibrary::~FontLibrary() {
  // FT_Done_FreeType also destroys the faces still open, so they must be released before it, not
  // after.
  faces_.clear();
  if (library_) FT_Done_FreeType(library_);
}

// The whole tree is searched for one name before the next is tried, so the order of the names is
// the order of preference. A file that FreeType cannot open is passed over.
const FontFace* FontLibrary::Find(const std::vector<std::string>& fileNames) {
  if (!library_) return nullptr;
  for (const std::string& name : fileNames) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(kFontFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().filename() != name) continue;
      FT_Face face = nullptr;
      if (FT_New_Face(library_, it->path().c_str(), 0, &face) != 0) continue;
      faces_.push_back(std::make_unique<FontFace>(face));
      return faces_.back().get();
    }
  }
  std::cerr << "skin-art: none of these fonts was found under " << kFontFolder << ":";
  for (const std::string& name : fileNames) std::cerr << " " << name;
  std::cerr << "\n  install the packages fonts-dejavu-core and fonts-liberation "
               "(scripts/install-deps does)\n";
  return nullptr;
}
