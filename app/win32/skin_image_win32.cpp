// Skin images on Win32 keep only their pixels: the window paints its face and buttons from
// bitmaps of its own (app/win32/skin_bitmap.h), and the icon is made from the pixels.
#include "app/skin_image.h"

struct SkinImage::Native {};

void SkinImage::NativeDeleter::operator()(Native* native) const { delete native; }
