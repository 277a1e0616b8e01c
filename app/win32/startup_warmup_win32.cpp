// No warm-up on Windows: the window paints its face from its own bitmaps, made as it is
// built, and the system's fonts need no loading of a configuration.
#include "app/startup_warmup.h"

StartupWarmup::~StartupWarmup() = default;

void StartupWarmup::Start(const char*, unsigned) {}

void StartupWarmup::Join() {}

std::unique_ptr<SkinImage> StartupWarmup::TakeFace() { return nullptr; }
