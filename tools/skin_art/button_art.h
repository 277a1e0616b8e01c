// The image buttons: rounded bodies with transparent corners so the face shows through.
#pragma once

#include <string>

#include "tools/skin_art/canvas.h"
#include "tools/skin_art/skin_fonts.h"

enum class ButtonKind {
  kPrimary,    // Next: teal
  kSecondary,  // Previous: light with a teal outline
  kAccent,     // End: the warm brand colour
};

enum class ButtonState { kNormal, kHover, kDisabled };

enum class ButtonGlyph { kNone, kForward, kBack, kCheck };

Canvas RenderButton(const SkinFonts& fonts, int width, const std::string& label,
                    ButtonGlyph glyph, ButtonKind kind, ButtonState state);

enum class CaptionGlyph { kClose, kMinimise };

// The 20 x 20 buttons in the top right corner of the face.
Canvas RenderCaptionButton(CaptionGlyph glyph, bool hover);
