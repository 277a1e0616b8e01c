// The brand colours: deep teal for the frame, a warm amber-to-coral accent, and a
// light, calm panel where the wizard draws its black and red texts.
#pragma once

#include "tools/skin_art/color.h"

namespace palette {

constexpr Color kNight = Hex(0x06202C);
constexpr Color kNavy = Hex(0x082D3C);
constexpr Color kDeepTeal = Hex(0x0C4456);
constexpr Color kTeal = Hex(0x116273);
constexpr Color kBrightTeal = Hex(0x1A8B9C);
constexpr Color kGlowTeal = Hex(0x2DB4C3);
constexpr Color kAmber = Hex(0xF7B043);
constexpr Color kOrange = Hex(0xED812F);
constexpr Color kCoral = Hex(0xE2594A);
constexpr Color kPanelLight = Hex(0xF9FBFC);
constexpr Color kPanelShade = Hex(0xEDF2F4);
constexpr Color kInk = Hex(0x0D4A59);
constexpr Color kWhite = Hex(0xFFFFFF);
constexpr Color kBlack = Hex(0x000000);

}  // namespace palette
