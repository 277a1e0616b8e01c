// The skin of the dialog: its start-up, the shape and centring of the window, the caption
// drag and the image buttons' callbacks.
#include <FL/Fl.H>

#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/launcher2_dlg.h"
#include "build_config.h"
#include "config/localisation_table.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window_manager.h"

namespace {

constexpr const char* kLocalisationBaseName = "PellanorLauncher";
constexpr const char* kLocalisationColumn = LAUNCHER_LOCALISATION_COLUMN;  // the shop's column

struct ButtonPlace {
  SkinButton* CLauncher2Dlg::*member;
  const char* baseName;
  int id;
  int x, y;
  OnSkinButtonEvent callback;
};

}  // namespace

bool CLauncher2Dlg::OnInitDialog() {
  // 1. and 2. The window's big and small icon.
  if (m_hIcon && m_pWindow) m_pWindow->icon(m_hIcon->Image());
  // 3. Controls draw over the face.
  m_hHollowBrush = true;
  // 4. The texts of this configuration.
  TheLocalisationTable().Load(kLocalisationBaseName, kLocalisationColumn, true, IDR_LOCALISATION);
  // 5. Face and logo.
  if (!m_pLogo) m_pLogo = LoadSkinImage("IDR_LOGO");
  // The face is always drawn over the same fill, so it is blended over it once.
  if (!m_pBackground) m_pBackground = m_warmup.TakeFace();
  if (!m_pBackground) {
    m_pBackground = LoadSkinImage("IDR_BACKGR1");
    if (m_pBackground) m_pBackground->FlattenOver(FaceFillRgb());
  }
  // 6. The buttons; a button whose normal image is missing does not exist.
  static const ButtonPlace kButtons[] = {
      {&CLauncher2Dlg::m_pBtnNext, "BNEXT", IDC_BTN_NEXT, 500, 300, &CLauncher2Dlg::OnNextButton},
      {&CLauncher2Dlg::m_pBtnPrev, "BPREV", IDC_BTN_PREV, 175, 300, &CLauncher2Dlg::OnPrevButton},
      {&CLauncher2Dlg::m_pBtnClose, "BCLOSE", IDC_BTN_CLOSE, 646, 10, &CLauncher2Dlg::OnCancelButton},
      {&CLauncher2Dlg::m_pBtnEnd, "BEND", IDC_BTN_END, 400, 300, &CLauncher2Dlg::OnEndButton},
      {&CLauncher2Dlg::m_pBtnMinimize, "BMINIMIZE", IDC_BTN_MINIMIZE, 626, 10, &CLauncher2Dlg::OnMinimizeButton},
  };
  for (const ButtonPlace& b : kButtons) {
    SkinButton*& button = this->*(b.member);
    if (!button) button = CreateSkinButton(b.baseName, b.id, b.x, b.y);
    if (button) button->SetCallback(b.callback, this, 0);
  }
  // The page buttons are in the Tab order; Close and Minimise are the window's own.
  for (SkinButton* button : {m_pBtnNext, m_pBtnPrev, m_pBtnEnd})
    if (button) button->AllowKeyboardFocus(true);
  // 7. End starts disabled and hidden, with its disabled-look picture as normal image.
  if (m_pBtnEnd) {
    m_pBtnEnd->deactivate();
    ReplaceImage(m_pBtnEnd, "BEND_DI2");
    m_pBtnEnd->hide();
  }
  // 8. The dialog font.
  m_logFont = StockDialogFont();
  m_hDialogFont = true;
  Invalidate();
  // 9. The first page.
  m_nPage = 1;
  GoToPage(1);
  return true;
}

SkinButton* CLauncher2Dlg::CreateSkinButton(const char* baseName, int id, int x, int y) {
  return ::CreateSkinButton(m_pWindow, baseName, id, x, y);
}

void CLauncher2Dlg::ReplaceImage(SkinButton* button, const char* normalName, const char* hoverName) {
  if (!button) return;
  button->normalImage = LoadSkinImage(normalName);
  if (hoverName) button->hoverImage = LoadSkinImage(hoverName);
  button->Invalidate();
}

void CLauncher2Dlg::OnSize() {
  if (!m_pWindow) return;
  // 2. The shape bitmap.
  ResourceBytes bitmap = FindResource("BITMAP", IDB_SHAPE);
  if (!bitmap || !ShapeFromBitmap(bitmap.data, bitmap.size, &m_hShapeBitmap)) {
    m_hShapeBitmap = ShapeBitmap();
    MessageBox("", "Error loading bitmap");
    return;
  }
  m_bmShape.bmWidth = m_hShapeBitmap.width;
  m_bmShape.bmHeight = m_hShapeBitmap.height;
  // 3. and 4. The rectangles are applied once the window exists on the server (ShowDialog).
  // 5. Centred on the screen, with the bitmap's size; integer halves as the design has them.
  int w = m_bmShape.bmWidth;
  int h = m_bmShape.bmHeight;
  m_pWindow->resize(Fl::w() / 2 - w / 2, Fl::h() / 2 - h / 2, w, h);
}

void CLauncher2Dlg::OnLButtonDown(int xRoot, int yRoot) {
  if (!m_pWindow) return;
  m_bDragging = true;
  m_bWmDragHanded = false;
  m_nDragStartX = xRoot;
  m_nDragStartY = yRoot;
  m_nDragDX = xRoot - m_pWindow->x();
  m_nDragDY = yRoot - m_pWindow->y();
  m_bWmDragPending = WindowManagerCanMove();
}

void CLauncher2Dlg::OnMouseDrag(int xRoot, int yRoot) {
  if (!m_bDragging || !m_pWindow) return;
  if (m_bWmDragPending) {
    // Handed over at the first motion rather than on the press itself: a window manager
    // still busy with the click that focuses the window may drop a move request sent
    // with the press. It moves the window from the press position, so nothing is lost.
    m_bWmDragPending = false;
    if (BeginWindowManagerMove(m_pWindow, m_nDragStartX, m_nDragStartY)) {
      // The window manager has the pointer now; FLTK would otherwise keep treating every
      // later motion as a drag of the window.
      Fl::pushed(nullptr);
      m_bDragging = false;
      m_bWmDragHanded = true;
      return;
    }
  }
  m_pWindow->position(xRoot - m_nDragDX, yRoot - m_nDragDY);
}

void CLauncher2Dlg::OnMouseMove(int xRoot, int yRoot, bool leftButtonDown) {
  if (!m_bWmDragHanded || !m_pWindow) return;
  // A window manager that took the move holds the pointer, so no motion reaches the
  // window; one that let the request go leaves the held button moving over the face:
  // follow it ourselves.
  if (leftButtonDown) m_pWindow->position(xRoot - m_nDragDX, yRoot - m_nDragDY);
  else m_bWmDragHanded = false;
}

void CLauncher2Dlg::OnLButtonUp() {
  m_bDragging = false;
  m_bWmDragPending = false;
}

// --- Button callbacks ----------------------------------------------------------------------

int CLauncher2Dlg::OnNextButton(void* context, int, SkinButtonEvent kind, SkinButton* button, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    if (dlg->m_bBusy) return 0;
    dlg->m_nPage += 1;
    dlg->GoToPage(dlg->m_nPage);
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(button->Id()));
  }
  return 0;
}

int CLauncher2Dlg::OnPrevButton(void* context, int, SkinButtonEvent kind, SkinButton* button, unsigned, int, int) {
  auto* dlg = static_cast<CLauncher2Dlg*>(context);
  if (kind == LeftUp) {
    if (dlg->IsItemEnabled(IDC_BTN_PREV)) dlg->GoToPreviousPage();
  } else if (kind == MouseLeave) {
    dlg->InvalidateRect(dlg->ItemRect(button->Id()));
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
