// The skin list (resources/skin/skin.txt): which image the build makes from which SVG
// source, at which size, and the values the source's placeholders take.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct SkinImage {
  std::string output;  // file name written into the output folder
  std::string source;  // SVG file, relative to the list's folder
  int width = 0, height = 0;
  std::vector<std::pair<std::string, std::string>> values;  // name=value words, in order
  std::string shape;  // "shape=FILE": also cut the window's shape bitmap from this image
  int line = 0;
};

// One image per line: OUTPUT SOURCE WIDTH HEIGHT [NAME=VALUE]...; "#" starts a comment line.
// False with a message naming the line for anything else.
bool ReadSkinList(const std::string& text, std::vector<SkinImage>* images, std::string* error);
