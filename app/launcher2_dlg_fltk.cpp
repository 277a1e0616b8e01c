// The dialog's window on FLTK: building it with its controls, showing it shaped and with
// a taskbar entry, the modal loop, hiding and minimising, the shape and centring, the
// caption drag, the hook of the installer's messages, the paint handler (the face, then
// the page content at the display scale) and the window on the accessibility bus.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "build_config.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/display_scale.h"
#include "app/fltk_controls.h"
#include "app/fltk_page_painter.h"
#include "app/launcher2_dlg.h"
#include "app/scaled_shape.h"
#include "app/color_edit.h"
#include "config/localisation_table.h"
#include "platform/accessibility.h"
#include "platform/end_signals.h"
#include "platform/message_box.h"
#include "platform/named_messages.h"
#include "platform/text_codec.h"
#include "platform/window_manager.h"

namespace {

// Dialog template 102: 387 x 204 dialog units of an 8-point sans font; the shape bitmap
// resizes the window once it is loaded.
constexpr int kTemplateWidth = 580;
constexpr int kTemplateHeight = 331;
// The window class the desktop entry names (StartupWMClass).
constexpr const char* kWindowClass = LAUNCHER_COMMAND_NAME;  // the desktop entry's StartupWMClass
// The application's name on the accessibility bus.
constexpr const char* kApplicationName = "pellanor-launcher";

void PublishLater(void* data) { static_cast<CLauncher2Dlg*>(data)->PublishAccessibleWindow(); }

}  // namespace

bool CLauncher2Dlg::Create() {
  if (m_pWindow) return true;
  // The display scale, once the display is open.
  ReadDisplayScaleAtStart();
  RegisterDialogFonts();
  const Scaler scale;
  m_pWindow = new DialogWindow(this, scale.Px(kTemplateWidth), scale.Px(kTemplateHeight));
  m_pWindow->xclass(kWindowClass);
  if (!m_controls) m_controls = std::make_unique<FltkControls>(m_pWindow);
  OnSize();
  // The window's big and small icon.
  if (m_hIcon) m_pWindow->icon(m_hIcon->Image());
  return OnInitDialog();
}

void CLauncher2Dlg::ShowDialog() {
  if (!m_pWindow) Create();
  m_pWindow->show();
  // Before the first flush, so the window is never mapped rectangular or skip-taskbar.
  if (!m_hShapeBitmap.rects.empty()) ApplyWindowShape(m_pWindow, m_hShapeBitmap.rects);
  SetWindowClass(m_pWindow, kWindowClass);
  ShowInTaskbar(m_pWindow);
  // A window shown again: at once (the first time, once it has been painted).
  if (m_pWindow->Painted()) StartAccessibleWindow();
  // The installer's messages are hooked once the window has been painted (DialogWindow).
}

int CLauncher2Dlg::DoModal() {
  ShowDialog();
  // The session's end (log-out, shutdown) ends the wizard the way its Close does, so the
  // run's folder and the verified copy go with it.
  WatchEndSignals([](void* dialog) { static_cast<CLauncher2Dlg*>(dialog)->EndBySignal(); }, this);
  while (!m_bEnded) Fl::wait(1e20);
  StopWatchingEndSignals();
  return m_nResult;
}

void CLauncher2Dlg::OnMinimize() {
  if (m_pWindow && m_pWindow->shown()) m_pWindow->iconize();
}

void CLauncher2Dlg::BringToFront() {
  if (m_pWindow && m_pWindow->shown() && !m_bEnded) BringWindowToFront(m_pWindow);
}

void CLauncher2Dlg::HideWindow() {
  if (m_pWindow) m_pWindow->hide();
}

void CLauncher2Dlg::DestroyWindow() {
  // What the bus asks must not reach a dialog that is gone.
  if (m_pWindow && AccessibilityActive()) {
    Fl::remove_timeout(nullptr, this);
    ::PublishAccessibleWindow("", 0, 0, 0, 0, {});
    StopAccessibility();
  }
  delete m_pWindow;
  m_pWindow = nullptr;
}

void CLauncher2Dlg::OnSize() {
  if (!m_pWindow) return;
  if (!LoadScaledShape(&m_hShapeBitmap)) {
    m_hShapeBitmap = ShapeBitmap();
    MessageBox("", "Error loading bitmap");
    return;
  }
  m_bmShape.bmWidth = m_hShapeBitmap.width;
  m_bmShape.bmHeight = m_hShapeBitmap.height;
  // The rectangles are applied once the window exists on the server (ShowDialog).
  // Centred on the screen, with the bitmap's size, in integer halves.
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

bool CLauncher2Dlg::MarkForMessages() {
  if (!m_pWindow || !m_pWindow->shown()) return false;
  MarkWindowForMessages(m_pWindow);
  return true;
}

// --- Painting --------------------------------------------------------------------------

void CLauncher2Dlg::OnPaint() {
  if (!m_pWindow) return;
  SetWindowText(Tr("IDS_TASKTITLE"));
  // The face: a plain fill under the picture, so its anti-aliased edges blend with
  // something defined. The picture was blended over that fill once at loading.
  const SkinImage* face = m_skin.Face();
  if (!face || face->Width() < m_pWindow->w() || face->Height() < m_pWindow->h()) {
    fl_color(ToFlColor(kFaceFill));
    fl_rectf(0, 0, m_pWindow->w(), m_pWindow->h());
  }
  if (face) face->Draw(0, 0);
  const Scaler scale;
  if (const SkinImage* logo = m_skin.Logo()) logo->Draw(scale.Px(20), scale.Px(20));
  FltkPagePainter painter(scale);
  if (PaintPageContent(painter)) m_pWindow->ScheduleRepaint();
}

// --- The accessibility bus: published once the window has been painted when a screen
// reader's bus runs, again after every repaint (typing, focus, a new page all repaint). --

void CLauncher2Dlg::StartAccessibleWindow() {
  AccessibleActions actions;
  actions.setText = [this](int id, const std::string& utf8) {
    if (!m_controls || !IsItemVisible(id) || !IsItemEnabled(id)) return;
    m_controls->SetText(id, Utf8ToCp1252(utf8));
    AccessibleWindowChanged();
  };
  actions.activate = [this](int id) {
    if (auto* controls = dynamic_cast<FltkControls*>(m_controls.get())) controls->Activate(id);
    AccessibleWindowChanged();
  };
  actions.focus = [this](int id) {
    if (m_controls) m_controls->TakeFocus(id);
    AccessibleWindowChanged();
  };
  if (StartAccessibility(kApplicationName, std::move(actions))) AccessibleWindowChanged();
}

void CLauncher2Dlg::AccessibleWindowChanged() {
  if (!AccessibilityActive() || !m_pWindow) return;
  if (!Fl::has_timeout(PublishLater, this)) Fl::add_timeout(0.0, PublishLater, this);
}

void CLauncher2Dlg::PublishAccessibleWindow() {
  if (!AccessibilityActive() || !m_pWindow) return;
  const Scaler scale;
  std::vector<AccessibleItem> items = AccessibleItems();
  for (AccessibleItem& item : items) {
    CRect r = scale.Px(CRect(item.x, item.y, item.x + item.width, item.y + item.height));
    item.x = r.left, item.y = r.top, item.width = r.Width(), item.height = r.Height();
  }
  ::PublishAccessibleWindow(Cp1252ToUtf8(Tr("IDS_TASKTITLE")), m_pWindow->x(), m_pWindow->y(), m_pWindow->w(),
                            m_pWindow->h(), items);
}
