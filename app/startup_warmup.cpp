#include "app/startup_warmup.h"

#include <dlfcn.h>

#include "app/display_scale.h"
#include "platform/resource.h"

namespace {

// The font configuration is loaded by the font library that FLTK itself links; calling it
// through the loaded library keeps the program's link line as it is. Absent: nothing done.
void InitialiseFontConfiguration() {
  using FcInitFunction = int (*)();
  if (auto init = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit"))) init();
}

}  // namespace

StartupWarmup::~StartupWarmup() { Join(); }

void StartupWarmup::Start(const char* faceName, unsigned fillRgb) {
  if (thread_.joinable()) return;
  // At the scale the display will most likely have: the one the setting and GDK_SCALE
  // say, known before the display is open. TakeFace gives nothing when it turns out
  // another.
  percent_ = GuessedDisplayScalePercent();
  ResourceBytes bytes = FindResource("PNG", ScaledResourceName(faceName, percent_).c_str());
  thread_ = std::thread([this, bytes, fillRgb] {
    InitialiseFontConfiguration();
    if (!bytes || !DecodePng(bytes.data, bytes.size, &face_)) return;
    flattened_ = FlattenRgba(face_.rgba, fillRgb);
    faceOk_ = true;
  });
}

void StartupWarmup::Join() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<SkinImage> StartupWarmup::TakeFace() {
  Join();
  if (!faceOk_ || percent_ != DisplayScalePercent()) return nullptr;
  faceOk_ = false;
  return std::make_unique<SkinImage>(face_.width, face_.height, std::move(face_.rgba), std::move(flattened_));
}
