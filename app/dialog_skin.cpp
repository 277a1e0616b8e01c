// The skin of the dialog: its start-up and the image buttons' callbacks.
#include "app/launcher2_dlg.h"
#include "build_config.h"
#include "config/localisation_table.h"

namespace {

constexpr const char* kLocalisationBaseName = "PellanorLauncher";
constexpr const char* kLocalisationColumn = LAUNCHER_LOCALISATION_COLUMN;  // the shop's column

struct ButtonPlace {
  const char* baseName;
  int id;
  int x, y;
  OnSkinButtonEvent callback;
};

}  // namespace

bool CLauncher2Dlg::OnInitDialog() {
  // What the controls report that is no button click (a radio chosen).
  if (m_controls) m_controls->SetCommandHandler([this](int id) { OnCommand(id); });
  // The window's icons were set as the window was built; controls draw over the face.
  TheLocalisationTable().Load(kLocalisationBaseName, kLocalisationColumn, true, IDR_LOCALISATION);
  if (!m_pLogo) m_pLogo = LoadSkinImage("IDR_LOGO");
  // The face is always drawn over the same fill, so it is blended over it once.
  if (!m_pBackground) m_pBackground = m_warmup.TakeFace();
  if (!m_pBackground) {
    m_pBackground = LoadSkinImage("IDR_BACKGR1");
    if (m_pBackground) m_pBackground->FlattenOver(FaceFillRgb());
  }
  // A button whose normal image is missing does not exist.
  static const ButtonPlace kButtons[] = {
      {"BNEXT", IDC_BTN_NEXT, 500, 300, &CLauncher2Dlg::OnNextButton},
      {"BPREV", IDC_BTN_PREV, 175, 300, &CLauncher2Dlg::OnPrevButton},
      {"BCLOSE", IDC_BTN_CLOSE, 646, 10, &CLauncher2Dlg::OnCancelButton},
      {"BEND", IDC_BTN_END, 400, 300, &CLauncher2Dlg::OnEndButton},
      {"BMINIMIZE", IDC_BTN_MINIMIZE, 626, 10, &CLauncher2Dlg::OnMinimizeButton},
  };
  for (const ButtonPlace& b : kButtons) CreateSkinButton(b.baseName, b.id, b.x, b.y, b.callback);
  // The page buttons are in the Tab order; Close and Minimise are the window's own.
  if (m_controls)
    for (int id : {IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_END}) m_controls->AllowFocus(id, true);
  // End starts disabled and hidden, with its disabled-look picture as normal image.
  if (ItemExists(IDC_BTN_END)) {
    EnableItem(IDC_BTN_END, false);
    ReplaceImage(IDC_BTN_END, "BEND_DI2");
    ShowItem(IDC_BTN_END, false);
  }
  m_logFont = StockDialogFont();
  Invalidate();
  m_nPage = kHomePage;
  GoToPage(kHomePage);
  return true;
}

bool CLauncher2Dlg::CreateSkinButton(const char* baseName, int id, int x, int y, OnSkinButtonEvent callback) {
  // An existing button only gets its callback again.
  return m_controls && m_controls->CreateButton(id, baseName, x, y, callback, this, 0);
}

// --- Button callbacks ----------------------------------------------------------------------

int CLauncher2Dlg::OnNextButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    dlg->GoToNextPage();
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(IDC_BTN_NEXT));
  }
  return 0;
}

int CLauncher2Dlg::OnPrevButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    if (dlg->IsItemEnabled(IDC_BTN_PREV)) dlg->GoToPreviousPage();
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(IDC_BTN_PREV));
  }
  return 0;
}

int CLauncher2Dlg::OnCancelButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  if (kind == LeftUp) static_cast<CLauncher2Dlg*>(context)->OnCancel();
  return 0;
}

int CLauncher2Dlg::OnMinimizeButton(void* context, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  // Minimising only puts the wizard aside: a running installation goes on.
  if (kind == LeftUp) static_cast<CLauncher2Dlg*>(context)->OnMinimize();
  return 0;
}
