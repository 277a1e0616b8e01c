// The display scale: how many screen pixels the wizard gives one pixel of its design, read
// once at start. Every coordinate, size and font height of the pages, the window's shape
// and the skin's pictures go through it; the pictures exist at each scale as resources of
// their own ("NAME@150"), made from the skin's drawings at build time, so nothing is
// enlarged as a bitmap at run time.
#pragma once

#include <string>

#include "app/dialog_types.h"

// The scales a density is rounded to, in percent; the build makes the skin at each.
inline constexpr int kScalePercents[] = {100, 125, 150, 175, 200, 250, 300};

// What the scale is chosen from, first given first: the support setting (client.ini
// "Manager"/"Scale", a factor such as 1.5), GDK_SCALE, the X resource Xft.dpi (dots per
// inch, 96 being 1), the screen's physical density (dots per inch). A text that is not a
// positive number counts as not given; so does a density of 0.
struct ScaleSources {
  std::string setting;
  std::string gdkScale;
  std::string xftDpi;
  double screenDpi = 0;
  int screenWidth = 0, screenHeight = 0;  // pixels; 0 when not known
};

// The nearest of kScalePercents to a factor (a tie goes to the smaller; below 1 is 100,
// above 3 is 300).
int NearestScalePercent(double factor);
// The scale of the first source given, rounded; then lowered to the largest scale at
// which a window of the design size (designWidth x designHeight) still fits the screen.
// 100 when nothing is given.
int ChooseScalePercent(const ScaleSources& sources, int designWidth, int designHeight);

// The process's scale, 100 until set.
int DisplayScalePercent();
void SetDisplayScalePercent(int percent);
// Reads the sources of this machine and sets the process's scale; the design size is the
// face picture's. Once, as the window is built (opens the display).
void ReadDisplayScaleAtStart();

// The scale as far as it is known without the display (the setting, GDK_SCALE): what
// the display will most likely say, for work that starts before it is open.
int GuessedDisplayScalePercent();

// A resource name at the process's scale: "IDR_BACKGR1@150"; the name itself at 100.
std::string ScaledResourceName(const std::string& name);
std::string ScaledResourceName(const std::string& name, int percent);

// Design pixels to screen pixels at a scale and back. To screen: to the nearest pixel,
// halves away from zero (as the build sizes the pictures); each edge of a rectangle on its
// own, so rectangles that touch still touch. Back: to the nearest design pixel, which
// undoes the way there exactly; Covering rounds up, for a size that must hold what it
// measured.
class Scaler {
 public:
  explicit Scaler(int percent = DisplayScalePercent()) : percent_(percent) {}
  int Percent() const { return percent_; }
  int Px(int design) const;
  CRect Px(const CRect& design) const;
  int Design(int px) const;
  CRect Design(const CRect& px) const;
  int DesignCovering(int px) const;

 private:
  int percent_;
};
