#include "app/scaled_shape.h"

#include <string>

#include "app/control_ids.h"
#include "app/display_scale.h"
#include "platform/png_image.h"
// The program's own resource lookup, not the window system's macro of the same name.
#ifdef FindResource
#undef FindResource
#endif
#include "platform/resource.h"

bool LoadScaledShape(ShapeBitmap* shape) {
  if (DisplayScalePercent() == 100) {
    ResourceBytes bitmap = FindResource("BITMAP", IDB_SHAPE);
    return bitmap && ShapeFromBitmap(bitmap.data, bitmap.size, shape);
  }
  ResourceBytes mask = FindResource("PNG", ScaledResourceName(std::to_string(IDB_SHAPE)).c_str());
  PngImage pixels;
  return mask && DecodePng(mask.data, mask.size, &pixels) &&
         ShapeFromRgba(pixels.rgba.data(), pixels.width, pixels.height, shape);
}
