#include "tools/skin_art/face_art.h"

#include <cmath>

#include "tools/skin_art/palette.h"
#include "tools/skin_art/skin_layout.h"

using namespace layout;
using namespace palette;

namespace {

Shape WindowShape() { return RoundedRect(0, 0, kWidth, kHeight, kCornerRadius); }

Shape PanelShape() {
  return RoundedRect(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanelRadius);
}

void DrawFrame(Canvas& c) {
  // Deep teal, lighter behind the logo and darker towards the lower right.
  c.Fill(WindowShape(), Linear(0, 0, kWidth * 0.6f, kHeight * 1.1f,
                               {{0, kTeal}, {0.45f, kDeepTeal}, {1, kNavy}}));
  c.Fill(WindowShape(), Radial(40, 10, 300, {{0, WithAlpha(kBrightTeal, 0.55f)},
                                             {1, WithAlpha(kBrightTeal, 0)}}));
  // A soft glow low in the side band, where the arcs start.
  c.Fill(WindowShape(), Radial(0, 400, 200, {{0, WithAlpha(kGlowTeal, 0.22f)},
                                             {1, WithAlpha(kGlowTeal, 0)}}));
  // Thin concentric arcs sweeping out of the lower left corner.
  for (int i = 0; i < 6; ++i) {
    float r = 95 + i * 34.0f;
    c.Fill(Intersect(Outline(Circle(-20, 420, r), 0.6f), WindowShape()),
           Solid(WithAlpha(kWhite, 0.075f - i * 0.008f)));
  }
}

// Stacked documents with a download badge: what the wizard brings onto the computer.
void DrawIllustration(Canvas& c) {
  const float cx = 72, cy = 196;
  const float w = 62, h = 80, r = 6;
  Shape page = RoundedRect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, r);

  Shape back = Rotate(Translate(page, 9, -6), cx, cy, 11);
  Shape middle = Rotate(Translate(page, 4, -3), cx, cy, 4);
  Shape front = Rotate(page, cx, cy, -6);

  c.Shadow(Translate(back, 0, 3), Hex(0x000000, 0.18f), 6);
  c.Fill(back, Solid(WithAlpha(kWhite, 0.22f)));
  c.Fill(Outline(back, 0.5f), Solid(WithAlpha(kWhite, 0.25f)));
  c.Shadow(Translate(middle, 0, 3), Hex(0x000000, 0.2f), 6);
  c.Fill(middle, Solid(WithAlpha(kWhite, 0.42f)));
  c.Shadow(Translate(front, 0, 4), Hex(0x000000, 0.3f), 7);
  c.Fill(front, Linear(cx, cy - h / 2, cx, cy + h / 2, {{0, kWhite}, {1, Hex(0xDDE9EC)}}));

  // Text lines on the front page, drawn upright and turned with it.
  auto line = [&](float y, float x0, float x1, Color color, float half) {
    c.Fill(Rotate(Segment({x0, y}, {x1, y}, half), cx, cy, -6), Solid(color));
  };
  const float left = cx - w / 2 + 10;
  line(cy - h / 2 + 13, left, left + 26, kTeal, 2.2f);
  for (int i = 0; i < 5; ++i) {
    float len = (i == 4) ? 22.0f : 40.0f - (i % 2) * 6;
    line(cy - h / 2 + 26 + i * 8.0f, left, left + len, Hex(0x9DB6BE), 1.4f);
  }

  // The download badge overlapping the lower right corner.
  const float bx = cx + 26, by = cy + 36, br = 17;
  c.Shadow(Circle(bx, by + 3, br), Hex(0x000000, 0.35f), 6);
  c.Fill(Circle(bx, by, br), Linear(bx - br, by - br, bx + br, by + br,
                                    {{0, kAmber}, {0.6f, kOrange}, {1, kCoral}}));
  c.Fill(Intersect(Circle(bx, by, br), Circle(bx, by - br * 1.1f, br * 1.15f)),
         Solid(WithAlpha(kWhite, 0.16f)));
  c.Fill(Outline(Circle(bx, by, br - 0.5f), 0.5f), Solid(WithAlpha(kWhite, 0.35f)));
  c.Fill(Segment({bx, by - 8}, {bx, by + 5}, 1.6f), Solid(kWhite));
  c.Fill(Polyline({{bx - 6, by - 1}, {bx, by + 6}, {bx + 6, by - 1}}, 1.6f), Solid(kWhite));
}

void DrawSideCaption(Canvas& c, const SkinFonts& fonts) {
  const float cx = 72;
  DrawCentredText(c, *fonts.bold, "ASSISTANT", 9.5f, cx, 284, Solid(kAmber), 0.95f, 1.6f);
  DrawCentredText(c, *fonts.regular, "d'installation", 12, cx, 301, Solid(kWhite), 0.85f);
  c.Fill(Segment({cx - 14, 318}, {cx + 14, 318}, 0.6f), Solid(WithAlpha(kWhite, 0.25f)));
}

void DrawPanel(Canvas& c) {
  Shape panel = PanelShape();
  c.Shadow(Translate(panel, 0, 4), Hex(0x000000, 0.45f), 12);
  c.Shadow(Translate(panel, 0, 1), Hex(0x000000, 0.25f), 2);
  c.Fill(panel, Linear(0, kPanelTop, 0, kPanelBottom, {{0, kPanelLight}, {1, kPanelShade}}));
  // The warm accent along the top edge of the panel.
  c.Fill(Intersect(panel, RoundedRect(kPanelLeft - 1, kPanelTop - 1, kPanelRight + 1,
                                      kPanelTop + 3.5f, 0)),
         Linear(kPanelLeft, 0, kPanelRight, 0, {{0, kAmber}, {0.55f, kOrange}, {1, kCoral}}));
  // A hairline that lifts the panel off the frame.
  c.Fill(Outline(Grow(panel, -0.5f), 0.5f), Solid(WithAlpha(kWhite, 0.35f)));
}

void DrawRim(Canvas& c) {
  // The window edge cannot be anti-aliased against the desktop, so it gets a dark rim
  // that hides the stepping, and a faint highlight just inside it.
  c.Fill(Outline(Grow(WindowShape(), -0.75f), 0.9f), Solid(WithAlpha(kNight, 0.9f)));
  c.Fill(Intersect(Outline(Grow(WindowShape(), -2.2f), 0.5f),
                   RoundedRect(0, 0, kWidth, kPanelTop, 0)),
         Linear(0, 0, 0, 40, {{0, WithAlpha(kWhite, 0.22f)}, {1, WithAlpha(kWhite, 0)}}));
}

}  // namespace

std::vector<bool> WindowOutline() {
  Shape window = WindowShape();
  std::vector<bool> inside(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      inside[static_cast<size_t>(y) * kWidth + x] = window(x + 0.5f, y + 0.5f) <= 0;
  return inside;
}

Canvas RenderFace(const SkinFonts& fonts) {
  Canvas c(kWidth, kHeight);
  // An opaque base so edge pixels of the outline carry the frame colour, not black.
  c.Fill([](float, float) { return -1.0f; }, Solid(kDeepTeal));
  DrawFrame(c);
  DrawIllustration(c);
  DrawSideCaption(c, fonts);
  DrawPanel(c);
  DrawRim(c);
  c.ClipTo(WindowOutline());
  return c;
}

std::vector<uint8_t> ShapeBitmapPixels(const Canvas& face, const std::vector<bool>& inside) {
  std::vector<uint8_t> rgba = face.ToRgba8();
  std::vector<uint8_t> rgb(static_cast<size_t>(face.width()) * face.height() * 3);
  for (size_t i = 0; i < inside.size(); ++i) {
    uint8_t* p = &rgb[i * 3];
    if (!inside[i]) {
      p[0] = 255, p[1] = 0, p[2] = 255;
      continue;
    }
    p[0] = rgba[i * 4], p[1] = rgba[i * 4 + 1], p[2] = rgba[i * 4 + 2];
    // An inside pixel must never read as outside.
    if (p[0] == 255 && p[1] == 0 && p[2] == 255) p[0] = 254;
  }
  return rgb;
}
