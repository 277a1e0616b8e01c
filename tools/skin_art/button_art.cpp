/*
 * Paints the text buttons and the small round caption buttons, each onto a new transparent canvas
 * that is returned to the caller. For a text button, LookOf turns kind and state into colours and
 * strengths, and RenderButton layers shadows, body, sheen, border and bevel from them before it
 * centres label and glyph on the body. The layers are composited in call order, so moving a call
 * changes what covers what. Caption buttons use fixed colours and depend only on glyph and hover.
 */
#include "tools/skin_art/button_art.h"

#include "tools/skin_art/palette.h"
#include "tools/skin_art/skin_layout.h"

using namespace palette;

namespace {

// LookOf fills this by position, so the order of the fields matters. A zero labelShadow, gloss or
// lift makes RenderButton skip the layers that depend on it.
struct Look {
  Color top, bottom;   // body gradient
  Color border;
  Color label;
  float labelShadow;   // opacity of a dark copy one pixel below the label
  float gloss;         // opacity of the white sheen on the upper half
  float lift;          // pixels the body stands off the face; 0 draws it flat
};

Look LookOf(ButtonKind kind, ButtonState state) {
  // Tested before the kind, so disabled buttons look the same whatever their kind.
  if (state == ButtonState::kDisabled)
    return {Hex(0xE6EBED), Hex(0xDDE3E6), Hex(0xC3CDD1), Hex(0x9AA8AE), 0, 0, 0};
  const bool hover = state == ButtonState::kHover;
  switch (kind) {
    case ButtonKind::kPrimary:
      return hover ? Look{Hex(0x2FBBCB), Hex(0x168E9F), Hex(0x0E6F7E), kWhite, 0.35f, 0.30f, 3}
                   : Look{Hex(0x1E96A7), Hex(0x0F6878), Hex(0x0B5261), kWhite, 0.35f, 0.18f, 1.5f};
    case ButtonKind::kSecondary:
      return hover ? Look{kWhite, Hex(0xD6EEF2), kBrightTeal, kTeal, 0, 0.0f, 3}
                   : Look{kWhite, Hex(0xE9EFF1), Hex(0x9DB3BA), kInk, 0, 0.0f, 1.5f};
    case ButtonKind::kAccent:
      return hover ? Look{Hex(0xFFC865), Hex(0xF0862E), Hex(0xC9611A), kWhite, 0.35f, 0.30f, 3}
                   : Look{Hex(0xF8AE3E), Hex(0xE0701F), Hex(0xB85816), kWhite, 0.35f, 0.18f, 1.5f};
  }
  return {};
}

// Has to agree with the coordinates in DrawGlyph: the arrows' points lie within 7 pixels of x,
// while the check mark reaches x + 8 and is given one pixel more in RenderButton.
constexpr float kGlyphWidth = 7;
constexpr float kGlyphGap = 8;

void DrawGlyph(Canvas& c, ButtonGlyph glyph, float x, float cy, const Paint& paint) {
  const float half = 1.35f;
  switch (glyph) {
    case ButtonGlyph::kForward:
      c.Fill(Polyline({{x + 1.5f, cy - 5}, {x + 6, cy}, {x + 1.5f, cy + 5}}, half), paint);
      break;
    case ButtonGlyph::kBack:
      c.Fill(Polyline({{x + 5.5f, cy - 5}, {x + 1, cy}, {x + 5.5f, cy + 5}}, half), paint);
      break;
    case ButtonGlyph::kCheck:
      c.Fill(Polyline({{x, cy}, {x + 2.6f, cy + 3.2f}, {x + 8, cy - 4}}, half), paint);
      break;
    case ButtonGlyph::kNone:
      break;
  }
}

}  // namespace

Canvas RenderButton(const SkinFonts& fonts, int width, const std::string& label,
                    ButtonGlyph glyph, ButtonKind kind, ButtonState state) {
  const Look look = LookOf(kind, state);
  Canvas c(width, layout::kButtonHeight);
  // The body's top is 4.5 when flat, 3.75 at a lift of 1.5 and 3 at a lift of 3. Its height stays
  // 34, and label and glyph follow because cy is taken from top and bottom.
  const float top = 3 + 1.5f - look.lift * 0.5f;  // raised bodies move up a little
  const float bottom = top + 34;
  Shape body = RoundedRect(3, top, width - 3, bottom, 8);

  // A wide shadow that grows with the lift, then a tight one at the body's foot. At a lift of 3
  // the first has opacity 0.31 and blur 4.5.
  if (look.lift > 0) {
    c.Shadow(Translate(Grow(body, -1), 0, look.lift), Hex(0x0A2A35, 0.16f + look.lift * 0.05f),
             look.lift + 1.5f);
    c.Shadow(Translate(body, 0, 0.75f), Hex(0x0A2A35, 0.18f), 1.2f);
  }
  c.Fill(body, Linear(0, top, 0, bottom, {{0, look.top}, {1, look.bottom}}));
  if (look.gloss > 0)
    c.Fill(Intersect(body, RoundedRect(0, 0, width, top + 16, 0)),
           Linear(0, top, 0, top + 16, {{0, WithAlpha(kWhite, look.gloss)},
                                        {1, WithAlpha(kWhite, look.gloss * 0.25f)}}));
  c.Fill(Outline(Grow(body, -0.5f), 0.5f), Solid(look.border));
  // A light inner edge along the top gives the body its bevel.
  if (look.lift > 0)
    c.Fill(Intersect(Outline(Grow(body, -1.5f), 0.5f), RoundedRect(0, 0, width, top + 8, 0)),
           Solid(WithAlpha(kWhite, 0.45f)));

  const float size = 14;
  const float textWidth = fonts.bold->Advance(label, size);
  const float glyphWidth = glyph == ButtonGlyph::kNone ? 0
                           : glyph == ButtonGlyph::kCheck ? kGlyphWidth + 1
                                                          : kGlyphWidth;
  // With a 40 pixel label and a forward arrow the group is 40 + 8 + 7 = 55 wide. On a 100 pixel
  // button it starts at 22.5 and the arrow at 70.5; a back arrow takes 22.5 and the label 37.5.
  const float group = textWidth + (glyphWidth > 0 ? kGlyphGap + glyphWidth : 0);
  const float cx = width / 2.0f, cy = (top + bottom) / 2;
  float textLeft = cx - group / 2, glyphLeft = textLeft + textWidth + kGlyphGap;
  if (glyph == ButtonGlyph::kBack || glyph == ButtonGlyph::kCheck) {
    glyphLeft = cx - group / 2;
    textLeft = glyphLeft + glyphWidth + kGlyphGap;
  }
  // Centres the capitals on cy; y grows downwards, so the baseline lies half their height below
  // it.
  const float baseline = cy + fonts.bold->CapHeight(size) / 2;
  if (look.labelShadow > 0) {
    DrawText(c, *fonts.bold, label, size, textLeft, baseline + 1, Solid(Hex(0x000000)),
             look.labelShadow);
    // DrawGlyph takes no opacity, so the shadow's strength goes into the colour's alpha.
    DrawGlyph(c, glyph, glyphLeft, cy + 1, Solid(Hex(0x000000, look.labelShadow)));
  }
  DrawText(c, *fonts.bold, label, size, textLeft, baseline, Solid(look.label));
  DrawGlyph(c, glyph, glyphLeft, cy, Solid(look.label));
  return c;
}

Canvas RenderCaptionButton(CaptionGlyph glyph, bool hover) {
  const float s = layout::kCaptionButtonSize, m = s / 2;
  Canvas c(layout::kCaptionButtonSize, layout::kCaptionButtonSize);
  Shape disc = Circle(m, m, 9);
  if (hover) {
    c.Fill(disc, Linear(0, 1, 0, s - 1, {{0, Hex(0xF07262)}, {1, Hex(0xCC3F33)}}));
    c.Fill(Outline(Grow(disc, -0.5f), 0.5f), Solid(Hex(0xA8322A, 0.8f)));
  } else {
    // Translucent white, so that the face shows through the idle disc.
    c.Fill(disc, Solid(WithAlpha(kWhite, 0.12f)));
    c.Fill(Outline(Grow(disc, -0.5f), 0.5f), Solid(WithAlpha(kWhite, 0.22f)));
  }
  const Paint ink = Solid(WithAlpha(kWhite, hover ? 1.0f : 0.9f));
  if (glyph == CaptionGlyph::kClose) {
    const float d = 3.6f;
    c.Fill(Segment({m - d, m - d}, {m + d, m + d}, 0.95f), ink);
    c.Fill(Segment({m - d, m + d}, {m + d, m - d}, 0.95f), ink);
  } else {
    // Centred on a pixel boundary so the dash is two crisp rows.
    c.Fill(Segment({m - 4, m}, {m + 4, m}, 1.0f), ink);
  }
  return c;
}
