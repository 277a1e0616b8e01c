/*
 * Copies the root window of an X display into a packed RGB array, row by row, from which single
 * pixels are read and a PNG is written. The members change only once the image has been fetched,
 * so a failed Capture keeps the earlier picture.
 */
#include "testkit/screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "platform/png_image.h"

namespace {

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Scales a channel of any width to 0..255. With mask 0xF800 the shift is 11 and max is 31, so a
// raw value of 16 becomes 16 * 255 / 31 = 131.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  unsigned long v = (pixel & mask) >> Shift(mask);
  unsigned long max = mask >> Shift(mask);
  return static_cast<unsigned char>(max == 255 ? v : v * 255 / max);
}

}  // namespace

bool Screenshot::Capture(const char* displayName) {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(displayName), XCloseDisplay);
  if (!display) return false;
  Display* d = display.get();
  Window root = DefaultRootWindow(d);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, root, &attributes)) return false;
  XImage* image = XGetImage(d, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  width_ = attributes.width;
  height_ = attributes.height;
  rgb_.assign(static_cast<size_t>(width_) * height_ * 3, 0);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned char* out = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
      out[0] = Channel(p, image->red_mask);
      out[1] = Channel(p, image->green_mask);
      out[2] = Channel(p, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

Rgb Screenshot::At(int x, int y) const {
  // Points outside the picture give black, as does every point before the first capture.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb();
  const unsigned char* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
  return Rgb{p[0], p[1], p[2]};
}

bool Screenshot::WritePng(const std::string& path) const {
  return WritePngFile(path, width_, height_, rgb_.data(), 3);
}
