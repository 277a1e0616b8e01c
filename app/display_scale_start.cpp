// The display scale of this X display, read once at start.
#include <cstdlib>

#include "app/display_scale.h"
#include "config/settings_keys.h"
#include "platform/message_box.h"
#include "platform/png_image.h"
#include "platform/resource.h"
#include "platform/screen_density.h"

int GuessedDisplayScalePercent() {
  ScaleSources sources;
  sources.setting = ScaleSetting();
  if (const char* gdk = std::getenv("GDK_SCALE")) sources.gdkScale = gdk;
  return ChooseScalePercent(sources, 0, 0);
}

void ReadDisplayScaleAtStart() {
  ScaleSources sources;
  sources.setting = ScaleSetting();
  if (const char* gdk = std::getenv("GDK_SCALE")) sources.gdkScale = gdk;
  ScreenDensity density = ReadScreenDensity();
  sources.xftDpi = density.xftDpi;
  sources.screenDpi = density.physicalDpi;
  sources.screenWidth = density.width;
  sources.screenHeight = density.height;
  int width = 0, height = 0;
  ResourceBytes face = FindResource("PNG", "IDR_BACKGR1");
  if (!face || !ReadPngSize(face.data, face.size, &width, &height)) width = height = 0;
  SetDisplayScalePercent(ChooseScalePercent(sources, width, height));
  SetMessageBoxScale(DisplayScalePercent());
}
