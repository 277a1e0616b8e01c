// Pixels of the whole screen, read straight from the X server (XGetImage of the root
// window), so a test can check colours without any image tool.
#pragma once

#include <string>
#include <vector>

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

class Screenshot {
 public:
  // Captures the root window of displayName (null: $DISPLAY). False when it cannot.
  bool Capture(const char* displayName = nullptr);
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb At(int x, int y) const;
  // Writes the capture as an RGB PNG.
  bool WritePng(const std::string& path) const;
  const std::vector<unsigned char>& Pixels() const { return rgb_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> rgb_;  // width * height * 3
};
