// A decoded skin image: drawn at its natural size, alpha-blended over what is painted.
#pragma once

#include <memory>
#include <vector>

class Fl_RGB_Image;

class SkinImage {
 public:
  // rgba: width * height * 4 bytes, not premultiplied.
  SkinImage(int width, int height, std::vector<unsigned char> rgba);
  ~SkinImage();
  SkinImage(const SkinImage&) = delete;
  SkinImage& operator=(const SkinImage&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<unsigned char>& Pixels() const { return rgba_; }
  // Draws with its top-left corner at (x, y) of the current drawing surface.
  void Draw(int x, int y) const;
  // The FLTK image (for window icons).
  const Fl_RGB_Image* Image() const { return image_.get(); }

 private:
  int width_;
  int height_;
  std::vector<unsigned char> rgba_;  // must outlive image_, which points into it
  std::unique_ptr<Fl_RGB_Image> image_;
};

// The resource of type "PNG" with this name (or of the given type), decoded; null when
// the resource is missing or does not decode.
std::unique_ptr<SkinImage> LoadSkinImage(const char* resourceName, const char* type = "PNG");
std::unique_ptr<SkinImage> LoadSkinImage(int resourceId, const char* type);
