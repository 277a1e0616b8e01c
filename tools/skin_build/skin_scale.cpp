/*
 * Turns a percentage argument into a scale and applies it, in integer arithmetic, to side lengths
 * and file names.
 */
#include "tools/skin_build/skin_scale.h"

#include <cstdlib>

bool ParseSkinScale(const std::string& text, SkinScale* scale) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // An overflowing number fails too, because strtol clamps it to the limits of long, outside the
  // range.
  if (text.empty() || *end != '\0' || value <= 100 || value > 400) return false;
  scale->percent = static_cast<int>(value);
  return true;
}

// Side 41 at 150 gives (6150 + 50) / 100 = 62.
int ScaledSide(int side, const SkinScale& scale) { return (side * scale.percent + 50) / 100; }

std::string ScaledFileName(const std::string& name, const SkinScale& scale, const std::string& extension) {
  size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (!extension.empty()) ext = extension;
  if (scale.percent == 100) return stem + ext;
  return stem + "@" + std::to_string(scale.percent) + ext;
}
