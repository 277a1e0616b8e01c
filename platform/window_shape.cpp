/*
 * Sets a window's bounding shape through the X SHAPE extension and reads it back; the server may
 * return the same area divided into other rectangles than those that were sent.
 */
#include "platform/window_shape.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

bool ApplyWindowShape(Fl_Window* window, const std::vector<ShapeRect>& rects) {
  if (!window || !fl_display || !window->shown()) return false;
  Window xid = fl_xid(window);
  if (!xid) return false;
  int eventBase = 0, errorBase = 0;
  if (!XShapeQueryExtension(fl_display, &eventBase, &errorBase)) return false;
  std::vector<XRectangle> xr;
  xr.reserve(rects.size());
  // X rectangles hold 16-bit values, so positions must lie in -32768..32767 and sizes in 0..65535;
  // a width of 65536 would become 0.
  for (const ShapeRect& r : rects)
    xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                  static_cast<unsigned short>(r.height)});
  // ShapeSet replaces the earlier shape, so an empty list leaves the window with no visible area.
  XShapeCombineRectangles(fl_display, xid, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet,
                          Unsorted);
  return true;
}

std::vector<ShapeRect> ReadWindowShape(void* display, unsigned long window) {
  std::vector<ShapeRect> out;
  Display* d = display ? static_cast<Display*>(display) : fl_display;
  if (!d || !window) return out;
  int count = 0, ordering = 0;
  XRectangle* xr = XShapeGetRectangles(d, window, ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i) out.push_back({xr[i].x, xr[i].y, xr[i].width, xr[i].height});
  if (xr) XFree(xr);
  return out;
}
