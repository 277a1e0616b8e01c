// Turns a filled SVG into pixels with librsvg's command-line renderer (rsvg-convert, from
// Debian's librsvg2-bin), at exactly the size the skin list asks for.
#pragma once

#include <string>

#include "platform/png_image.h"

// Writes the SVG beside the output as a temporary file, renders it and decodes the result;
// both temporary files are removed again. False with a message when the renderer is
// missing, fails, or gives an image of another size.
bool RenderSvg(const std::string& svg, int width, int height, const std::string& scratchPrefix, PngImage* out,
               std::string* error);
