/*
 * Builds the complete set of skin pictures in memory. RenderSkin draws the face first, then
 * appends one named entry after another to pngs: the background made from that face, the logo, the
 * table's buttons, the caption buttons and the icon. SkinSet::Get later finds an entry by that
 * name, so the names given here are the ones callers must ask for.
 */
#include "tools/skin_art/skin_set.h"

#include <stdexcept>

#include "tools/skin_art/button_art.h"
#include "tools/skin_art/face_art.h"
#include "tools/skin_art/logo_art.h"
#include "tools/skin_art/skin_layout.h"

namespace {

struct ButtonSpec {
  const char* file;
  int width;
  const char* label;  // UTF-8
  ButtonGlyph glyph;
  ButtonKind kind;
  ButtonState state;
};

// One row becomes one RenderButton call. Only the states listed exist: there is no disabled
// "Suivant", so asking Get for "bnext_di.png" throws.
const ButtonSpec kButtons[] = {
    {"bnext_on.png", layout::kButtonWidth, "Suivant", ButtonGlyph::kForward,
     ButtonKind::kPrimary, ButtonState::kNormal},
    {"bnext_ov.png", layout::kButtonWidth, "Suivant", ButtonGlyph::kForward,
     ButtonKind::kPrimary, ButtonState::kHover},
    {"bprev_on.png", layout::kButtonWidth, "Précédent", ButtonGlyph::kBack,
     ButtonKind::kSecondary, ButtonState::kNormal},
    {"bprev_ov.png", layout::kButtonWidth, "Précédent", ButtonGlyph::kBack,
     ButtonKind::kSecondary, ButtonState::kHover},
    {"bprev_di.png", layout::kButtonWidth, "Précédent", ButtonGlyph::kBack,
     ButtonKind::kSecondary, ButtonState::kDisabled},
    {"binstallfinished_on.png", layout::kButtonWidth, "Terminer", ButtonGlyph::kCheck,
     ButtonKind::kAccent, ButtonState::kNormal},
    {"binstallfinished_ov.png", layout::kButtonWidth, "Terminer", ButtonGlyph::kCheck,
     ButtonKind::kAccent, ButtonState::kHover},
    {"bend_on.png", layout::kWideButtonWidth, "Terminer l'installation", ButtonGlyph::kCheck,
     ButtonKind::kAccent, ButtonState::kNormal},
    {"bend_ov.png", layout::kWideButtonWidth, "Terminer l'installation", ButtonGlyph::kCheck,
     ButtonKind::kAccent, ButtonState::kHover},
    {"bend_di2.png", layout::kWideButtonWidth, "Terminer l'installation", ButtonGlyph::kCheck,
     ButtonKind::kAccent, ButtonState::kDisabled},
};

}  // namespace

// The name must match exactly, letter case included. The result refers into pngs, so it stays
// valid only while the set lives and pngs is not changed.
const Canvas& SkinSet::Get(const std::string& file) const {
  for (const SkinImage& png : pngs)
    if (png.file == file) return png.image;
  throw std::logic_error("skin-art: no image " + file);
}

SkinSet RenderSkin(const SkinFonts& fonts) {
  SkinSet set;
  set.outline = WindowOutline();
  set.face = RenderFace(fonts);
  // Reuses set.face, which must therefore be rendered before this line.
  set.pngs.push_back({"background.png", set.face});
  set.pngs.push_back({"logo.png", RenderLogo(fonts)});
  for (const ButtonSpec& b : kButtons)
    set.pngs.push_back({b.file, RenderButton(fonts, b.width, b.label, b.glyph, b.kind, b.state)});
  set.pngs.push_back({"bclose_on.png", RenderCaptionButton(CaptionGlyph::kClose, false)});
  set.pngs.push_back({"bclose_ov.png", RenderCaptionButton(CaptionGlyph::kClose, true)});
  set.pngs.push_back({"bminimize_on.png", RenderCaptionButton(CaptionGlyph::kMinimise, false)});
  set.pngs.push_back({"icon.png", RenderIcon()});
  return set;
}
