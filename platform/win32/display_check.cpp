// Windows: a started program always has its session's desktop to open windows on.
#include "platform/display_check.h"

bool CanOpenDisplay(std::string* name) {
  name->clear();
  return true;
}
