// Where the wizard puts things on its 683 x 393 face, in client pixels.
#pragma once

namespace layout {

constexpr int kWidth = 683;
constexpr int kHeight = 393;
constexpr float kCornerRadius = 18;

// The light panel under the page texts, fields, progress bar and buttons.
constexpr float kPanelLeft = 144, kPanelTop = 58, kPanelRight = 671, kPanelBottom = 381;
constexpr float kPanelRadius = 12;

constexpr int kLogoX = 20, kLogoY = 20, kLogoWidth = 138, kLogoHeight = 41;
constexpr int kButtonWidth = 126, kWideButtonWidth = 260, kButtonHeight = 42;
constexpr int kCaptionButtonSize = 20;
constexpr int kIconSize = 48;

constexpr int kNextX = 500, kPrevX = 175, kEndX = 400, kButtonsY = 300;
constexpr int kCloseX = 646, kMinimiseX = 626, kCaptionY = 10;

}  // namespace layout
