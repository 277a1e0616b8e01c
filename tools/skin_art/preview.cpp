/*
 * Composes the skin's images into one picture: two mock windows and a strip of button states.
 * Window draws the face first and then the logo, caption buttons, texts and fields over it, with
 * install choosing the page. RenderPreview works out the rows of the strip before it creates the
 * canvas, because the canvas height depends on how many there are.
 */
#include "tools/skin_art/preview.h"

#include <vector>

#include "tools/skin_art/palette.h"
#include "tools/skin_art/skin_layout.h"

using namespace layout;
using namespace palette;

namespace {

// The white box covers all but a one pixel rim of the black one, so the border lies just outside
// the given coordinates.
void Frame(Canvas& c, float x0, float y0, float x1, float y1) {
  c.Fill(RoundedRect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 0), Solid(kBlack));
  c.Fill(RoundedRect(x0, y0, x1, y1, 0), Solid(kWhite));
}

Canvas Window(const SkinSet& skin, const SkinFonts& fonts, bool install) {
  Canvas c(kWidth, kHeight);
  c.Draw(skin.face, 0, 0);
  c.Draw(skin.Get("logo.png"), kLogoX, kLogoY);
  c.Draw(skin.Get("bminimize_on.png"), kMinimiseX, kCaptionY);
  c.Draw(skin.Get(install ? "bclose_ov.png" : "bclose_on.png"), kCloseX, kCaptionY);
  const FontFace& text = *fonts.regular;
  const Paint ink = Solid(kBlack);
  if (!install) {
    DrawText(c, *fonts.bold, "Identification", 13, 175, 93, ink);
    DrawText(c, text, "Saisissez l'adresse e-mail et le mot de passe de", 12, 175, 142, ink);
    DrawText(c, text, "votre compte.", 12, 175, 157, ink);
    DrawText(c, text, "E-mail :", 12, 175, 204, ink);
    Frame(c, 235, 190, 600, 210);
    DrawText(c, text, "Mot de passe :", 12, 175, 234, ink);
    Frame(c, 270, 220, 600, 240);
    DrawText(c, text, "Adresse e-mail ou mot de passe incorrect.", 12, 175, 274,
             Solid(Hex(0xFF0000)));
    c.Draw(skin.Get("bnext_ov.png"), kNextX, kButtonsY);
  } else {
    DrawText(c, *fonts.bold, "Installation en cours", 18, 175, 118, ink);
    DrawText(c, text, "Installation du lecteur Pellanor...", 12, 175, 194, ink);
    Frame(c, 175, 240, 575, 260);
    // The bar starts one pixel inside the box and covers 244 of its 400 pixels, about 61 percent.
    c.Fill(RoundedRect(176, 241, 420, 259, 0), Solid(Hex(0x3A78D8)));
    c.Draw(skin.Get("bprev_di.png"), kPrevX, kButtonsY);
    c.Draw(skin.Get("bend_di2.png"), kEndX, kButtonsY);
  }
  return c;
}

}  // namespace

Canvas RenderPreview(const SkinSet& skin, const SkinFonts& fonts) {
  const int gap = 16, rowHeight = kButtonHeight + 8;
  const char* states[] = {"bnext_on.png",  "bnext_ov.png",  "binstallfinished_on.png",
                          "binstallfinished_ov.png", "bprev_on.png", "bprev_ov.png",
                          "bprev_di.png", "bclose_on.png", "bclose_ov.png", "bminimize_on.png",
                          "icon.png", "bend_on.png", "bend_ov.png", "bend_di2.png"};
  // Lay the button states out in rows across the width, wrapping as needed.
  struct Placed {
    const Canvas* image;
    int x, row;
  };
  std::vector<Placed> placed;
  int x = gap + 10, row = 0;
  for (const char* name : states) {
    // The address is kept until the last loop, so Get has to return a reference to the skin's own
    // image.
    const Canvas& img = skin.Get(name);
    if (x + img.width() > gap + kWidth - 10) x = gap + 10, ++row;
    placed.push_back({&img, x, row});
    x += img.width() + 12;
  }
  // row is the index of the last row, so row = 1 means two rows. Each includes 8 pixels of
  // spacing, and the extra 8 go above the first.
  const int strip = (row + 1) * rowHeight + 8;

  Canvas c(kWidth + 2 * gap, 2 * kHeight + 3 * gap + strip + gap);
  // A constant distance of -1 puts every pixel inside the shape, so the fill covers the whole
  // canvas.
  c.Fill([](float, float) { return -1.0f; }, Solid(Hex(0x5A6770)));  // a desktop
  c.Draw(Window(skin, fonts, false), gap, gap);
  c.Draw(Window(skin, fonts, true), gap, kHeight + 2 * gap);
  const int top = 2 * kHeight + 3 * gap;
  c.Fill(RoundedRect(gap, top, gap + kWidth, top + strip, 8), Solid(kPanelShade));
  // Images of other heights than the buttons are centred on the middle of their row.
  for (const Placed& p : placed)
    c.Draw(*p.image, p.x, top + 8 + p.row * rowHeight + (kButtonHeight - p.image->height()) / 2);
  return c;
}
