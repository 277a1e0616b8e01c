// pellanor-window-check NAME [TIMEOUT_MS [PERCENT]]: waits for a viewable top-level window
// titled NAME on $DISPLAY, then checks from outside, with what the X server holds, at the
// display scale PERCENT (100 without one):
//   - its shape is exactly the runs of the shape bitmap (resource 132, its mask "132@150"
//     at another scale);
//   - inside the shape, its pixels are the face as the Linux build paints it (the
//     background blended over the dialog colour, the logo, and the Next, Close and
//     Minimise buttons' normal pictures at their places, all at the scale), within one
//     rounding step.
// Prints what it found; exit 0 when both hold, 1 when not, 2 for a bad call.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_types.h"
#include "app/display_scale.h"
#include "app/scaled_shape.h"
#include "platform/png_image.h"
#include "platform/resource.h"
#include "platform/window_shape.h"
#include "testkit/screenshot.h"

namespace {

constexpr int kTolerance = 1;

Window FindNamed(Display* d, Window w, const char* name, int depth) {
  char* title = nullptr;
  XWindowAttributes a;
  if (XFetchName(d, w, &title) && title) {
    bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  if (depth == 0) return 0;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindNamed(d, children[i], name, depth - 1);
  if (children) XFree(children);
  return found;
}

std::vector<unsigned char> ShapeMask(const std::vector<ShapeRect>& rects, int w, int h) {
  std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0);
  for (const ShapeRect& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) mask[static_cast<size_t>(y) * w + x] = 1;
  return mask;
}

// Straight RGBA of a PNG resource blended over rgb (w * h * 3) at (atX, atY).
bool BlendResource(const char* name, int atX, int atY, std::vector<unsigned char>* rgb, int w, int h) {
  ResourceBytes bytes = FindResource("PNG", ScaledResourceName(name).c_str());
  PngImage png;
  if (!bytes || !DecodePng(bytes.data, bytes.size, &png)) return false;
  for (int y = 0; y < png.height && atY + y < h; ++y)
    for (int x = 0; x < png.width && atX + x < w; ++x) {
      const unsigned char* p = &png.rgba[(static_cast<size_t>(y) * png.width + x) * 4];
      unsigned char* q = &(*rgb)[(static_cast<size_t>(atY + y) * w + atX + x) * 3];
      for (int k = 0; k < 3; ++k) q[k] = static_cast<unsigned char>((p[k] * p[3] + q[k] * (255 - p[3]) + 127) / 255);
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s NAME [TIMEOUT_MS [PERCENT]]\n", argv[0]);
    return 2;
  }
  const int timeoutMs = argc >= 3 ? std::atoi(argv[2]) : 30000;
  SetDisplayScalePercent(argc == 4 ? std::atoi(argv[3]) : 100);
  const Scaler scale;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "pellanor-window-check: no display\n");
    return 1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Window window = 0;
  while (!(window = FindNamed(d, DefaultRootWindow(d), argv[1], 2))) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "pellanor-window-check: no window \"%s\"\n", argv[1]);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  ShapeBitmap shape;
  if (!LoadScaledShape(&shape)) {
    std::fprintf(stderr, "pellanor-window-check: no shape bitmap\n");
    return 1;
  }
  const int w = shape.width, h = shape.height;
  // The window paints once it is mapped; its shape is set before. Read both until they
  // hold or the deadline passes.
  bool shapeOk = false;
  int worst = 256;
  long long off = 0;
  int wx = 0, wy = 0;
  do {
    XSync(d, False);
    shapeOk = ShapeMask(ReadWindowShape(d, window), w, h) == ShapeMask(shape.rects, w, h);
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    std::vector<unsigned char> expected(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < expected.size(); i += 3) {
      expected[i] = GetRValue(kFaceFill);
      expected[i + 1] = GetGValue(kFaceFill);
      expected[i + 2] = GetBValue(kFaceFill);
    }
    struct Layer {
      const char* name;
      int x, y;
    } layers[] = {{"IDR_BACKGR1", 0, 0},  {"IDR_LOGO", 20, 20},      {"BNEXT_ON", 500, 300},
                  {"BCLOSE_ON", 646, 10}, {"BMINIMIZE_ON", 626, 10}};
    for (const Layer& l : layers)
      if (!BlendResource(l.name, scale.Px(l.x), scale.Px(l.y), &expected, w, h)) {
        std::fprintf(stderr, "pellanor-window-check: no picture %s\n", l.name);
        return 1;
      }
    Screenshot shot;
    if (!shot.Capture()) return 1;
    std::vector<unsigned char> mask = ShapeMask(shape.rects, w, h);
    worst = 0;
    off = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!mask[static_cast<size_t>(y) * w + x]) continue;
        Rgb got = shot.At(wx + x, wy + y);
        const unsigned char* e = &expected[(static_cast<size_t>(y) * w + x) * 3];
        int diffs[3] = {std::abs(got.r - e[0]), std::abs(got.g - e[1]), std::abs(got.b - e[2])};
        for (int dv : diffs) {
          if (dv > worst) worst = dv;
          off += dv > kTolerance;
        }
      }
    if (shapeOk && worst <= kTolerance) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  std::printf("window at %d,%d, %d x %d at %d %%: shape %s; face worst difference %d, %lld channel values beyond %d\n", wx, wy, w, h,
              scale.Percent(), shapeOk ? "equals the bitmap's runs" : "DIFFERS from the bitmap's runs", worst, off, kTolerance);
  XCloseDisplay(d);
  return shapeOk && worst <= kTolerance ? 0 : 1;
}
