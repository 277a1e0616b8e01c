// The Win32 window is laid out at the design size.
#include "app/display_scale.h"

void ReadDisplayScaleAtStart() { SetDisplayScalePercent(100); }
