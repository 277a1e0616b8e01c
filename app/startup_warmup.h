// Start-up work done beside the window system's own: while the display connection opens
// and the dialog is built, a helper thread initialises the font configuration (the first
// text drawn would otherwise wait for it) and decodes the face picture. The helper
// touches nothing of the program's state: it only decodes bytes of the program's own
// resources into a buffer it owns, and asks the font library to load its configuration,
// which that library guards itself. It is joined before the face is used and before
// anything is painted.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "app/skin_image.h"
#include "platform/png_image.h"

class StartupWarmup {
 public:
  StartupWarmup() = default;
  ~StartupWarmup();
  StartupWarmup(const StartupWarmup&) = delete;
  StartupWarmup& operator=(const StartupWarmup&) = delete;

  // Starts the helper for the PNG resource faceName, blended over fillRgb (0xRRGGBB).
  void Start(const char* faceName, unsigned fillRgb);
  // Waits for the helper. The decoded face, or null when it was not started, the resource
  // is missing or does not decode.
  std::unique_ptr<SkinImage> TakeFace();
  void Join();

 private:
  std::thread thread_;
  bool faceOk_ = false;
  int percent_ = 100;  // the display scale the face was decoded at
  PngImage face_;
  std::vector<unsigned char> flattened_;
};
