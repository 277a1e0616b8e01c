#include "app/dialog_skin.h"

#include "app/dialog_controls.h"
#include "app/launcher2_dlg.h"
#include "app/startup_warmup.h"

namespace {

struct ButtonPlace {
  const char* baseName;
  int id;
  int x, y;
  OnSkinButtonEvent callback;
};

}  // namespace

void DialogSkin::Load(StartupWarmup& warmup) {
  if (!logo_) logo_ = LoadSkinImage("IDR_LOGO");
  if (!face_) face_ = warmup.TakeFace();
  if (!face_) {
    face_ = LoadSkinImage("IDR_BACKGR1");
    if (face_) face_->FlattenOver(FaceFillRgb());
  }
}

void DialogSkin::Release() {
  logo_.reset();
  face_.reset();
}

void DialogSkin::CreateButtons(DialogControls& controls, void* context) {
  static const ButtonPlace kButtons[] = {
      {"BNEXT", IDC_BTN_NEXT, 500, 300, &CLauncher2Dlg::OnNextButton},
      {"BPREV", IDC_BTN_PREV, 175, 300, &CLauncher2Dlg::OnPrevButton},
      {"BCLOSE", IDC_BTN_CLOSE, 646, 10, &CLauncher2Dlg::OnCancelButton},
      {"BEND", IDC_BTN_END, 400, 300, &CLauncher2Dlg::OnEndButton},
      {"BMINIMIZE", IDC_BTN_MINIMIZE, 626, 10, &CLauncher2Dlg::OnMinimizeButton},
  };
  // An existing button only gets its callback again.
  for (const ButtonPlace& b : kButtons) controls.CreateButton(b.id, b.baseName, b.x, b.y, b.callback, context, 0);
  for (int id : {IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_END}) controls.AllowFocus(id, true);
}
