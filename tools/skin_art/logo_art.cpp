/*
 * Draws the emblem, and from it the logo and the window icon. Sizes and offsets in DrawEmblem
 * scale with the side s, so one drawing serves both the 34 pixel emblem of the logo and the 44
 * pixel one of the icon. Later fills cover earlier ones, so a shadow comes before the shape that
 * casts it.
 */
#include "tools/skin_art/logo_art.h"

#include <algorithm>

#include "tools/skin_art/palette.h"
#include "tools/skin_art/skin_layout.h"

using namespace palette;

void DrawEmblem(Canvas& c, float x, float y, float s) {
  Shape badge = RoundedRect(x, y, x + s, y + s, s * 0.26f);
  c.Fill(badge, Linear(x, y, x + s, y + s, {{0, kAmber}, {0.55f, kOrange}, {1, kCoral}}));
  // Gloss on the upper half.
  c.Fill(Intersect(badge, Circle(x + s * 0.3f, y - s * 0.55f, s * 1.05f)),
         Solid(WithAlpha(kWhite, 0.18f)));

  const float cx = x + s * 0.5f, cy = y + s * 0.52f;
  const float w = s * 0.44f, h = s * 0.56f, r = s * 0.07f;
  Shape page = RoundedRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, r);
  Shape back = Rotate(Translate(page, s * 0.09f, -s * 0.05f), cx, cy, 12);
  Shape front = Rotate(Translate(page, -s * 0.05f, s * 0.02f), cx, cy, -7);

  c.Fill(back, Solid(WithAlpha(kWhite, 0.55f)));
  // Drawn between the two pages, so that it darkens the back one and stays under the front one.
  c.Shadow(Translate(front, s * 0.01f, s * 0.03f), Hex(0x7A2A10, 0.35f), s * 0.05f);
  c.Fill(front, Solid(kWhite));
  // The text lines are laid out on the unrotated page, shifted as front is, then turned by the
  // same -7 degrees about the same centre, which keeps them parallel to its edges.
  const float left = cx - w / 2 - s * 0.05f + s * 0.1f;
  const float top = cy - h / 2 + s * 0.02f + s * 0.13f;
  const float bar = std::max(0.8f, s * 0.028f);
  for (int i = 0; i < 3; ++i) {
    float len = (i == 2 ? 0.14f : 0.24f) * s;
    float ly = top + i * s * 0.11f;
    c.Fill(Rotate(Segment({left, ly}, {left + len, ly}, bar), cx, cy, -7),
           Solid(i == 0 ? kOrange : WithAlpha(kCoral, 0.55f)));
  }
}

Canvas RenderLogo(const SkinFonts& fonts) {
  Canvas c(layout::kLogoWidth, layout::kLogoHeight);
  const float emblem = 34;
  const float ey = (layout::kLogoHeight - emblem) / 2;
  c.Shadow(RoundedRect(1, ey + 1.5f, 1 + emblem, ey + emblem + 1.5f, emblem * 0.26f),
           Hex(0x000000, 0.35f), 2.5f);
  DrawEmblem(c, 1, ey, emblem);

  // The wordmark takes the rest of the width, as large as fits.
  const float textLeft = emblem + 9, room = layout::kLogoWidth - textLeft - 2;
  // Advance needs the same tracking as the DrawText calls below, or the width tested is not the
  // width drawn. The size falls in quarter pixels, with 10 as the floor.
  float size = 25;
  while (size > 10 && fonts.bold->Advance("Pellanor", size, -0.2f) > room) size -= 0.25f;
  const float baseline = layout::kLogoHeight / 2.0f + fonts.bold->CapHeight(size) / 2;
  DrawText(c, *fonts.bold, "Pellanor", size, textLeft, baseline + 1, Solid(Hex(0x000000)),
           0.3f, -0.2f);
  DrawText(c, *fonts.bold, "Pellanor", size, textLeft, baseline, Solid(kWhite), 1.0f, -0.2f);
  return c;
}

Canvas RenderIcon() {
  Canvas c(layout::kIconSize, layout::kIconSize);
  c.Shadow(RoundedRect(3, 4, 45, 46, 11), Hex(0x000000, 0.35f), 2);
  DrawEmblem(c, 2, 2, 44);
  return c;
}
