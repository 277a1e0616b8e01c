// The scales the skin is made at besides its listed size, and the names of their files.
#pragma once

#include <string>

struct SkinScale {
  int percent = 100;  // of the listed size
};

// "125", "150", "200": whole percents above 100 and at most 400. False otherwise.
bool ParseSkinScale(const std::string& text, SkinScale* scale);
// A listed side at the scale, rounded to the nearest pixel (halves up), as the launcher
// places its controls.
int ScaledSide(int side, const SkinScale& scale);
// "bnext_on.png" at 150 % is "bnext_on@150.png"; at 100 % the name stays. extension, when
// given, replaces the name's own ("shape.bmp" -> "shape@150.png").
std::string ScaledFileName(const std::string& name, const SkinScale& scale, const std::string& extension = "");
