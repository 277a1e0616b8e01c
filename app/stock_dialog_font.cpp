#include <cstring>

#include "app/dialog_types.h"

LogFont StockDialogFont() {
  LogFont f;
  f.lfHeight = 12;
  f.lfWeight = 400;
  f.lfCharSet = 0;          // ANSI
  f.lfPitchAndFamily = 1;   // fixed pitch, as the dialog sets it (the face stays the sans)
  std::strncpy(f.lfFaceName, "MS Sans Serif", sizeof f.lfFaceName - 1);
  return f;
}
