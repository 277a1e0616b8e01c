// The window's outline at the process's display scale: bitmap 132 at the design size, its
// PNG mask made with the scaled face ("132@150") at the other scales.
#pragma once

#include "platform/window_shape.h"

bool LoadScaledShape(ShapeBitmap* shape);
