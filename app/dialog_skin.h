// The dialog's skin: the face and the logo that its paint handler draws, and the image
// buttons at their places, each with its callback.
#pragma once

#include <memory>

#include "app/skin_image.h"

class DialogControls;
class StartupWarmup;

class DialogSkin {
 public:
  // Face and logo, unless loaded already. The face is always drawn over the same fill, so
  // it is blended over it once (by the warm-up, or here).
  void Load(StartupWarmup& warmup);
  void Release();
  const SkinImage* Logo() const { return logo_.get(); }
  const SkinImage* Face() const { return face_.get(); }
  // The page and window buttons, calling back with context (the dialog); a button whose
  // normal image is missing does not exist. The page buttons are in the Tab order; Close
  // and Minimise are the window's own.
  static void CreateButtons(DialogControls& controls, void* context);

 private:
  std::unique_ptr<SkinImage> logo_;
  std::unique_ptr<SkinImage> face_;
};
