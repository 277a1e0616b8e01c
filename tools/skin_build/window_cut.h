// The window's outline from its face: a pixel is inside where the face covers it at least
// half. Inside pixels become opaque, outside ones fully transparent, so the face and the
// shape bitmap agree exactly on the outline.
#pragma once

#include <string>

#include "platform/png_image.h"

void CutToOutline(PngImage* face);
// The shape bitmap: 24-bit Windows bitmap, bottom-up rows, the face's colours inside and
// pure magenta (255, 0, 255) outside; an inside pixel that happens to be magenta is nudged
// so that it never reads as outside. Written through a temporary file.
bool WriteShapeBitmap(const PngImage& face, const std::string& path, std::string* error);
// The shape at another scale, where only the outline matters: black inside, pure magenta
// outside, as an RGB PNG (a few kilobytes, where a bitmap would take megabytes).
bool WriteShapeMask(const PngImage& face, const std::string& path, std::string* error);
