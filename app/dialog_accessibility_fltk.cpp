// The dialog on the accessibility bus, on FLTK: published once the window has been
// painted when a screen reader's bus runs, again after every repaint (typing, focus, a new
// page all repaint), and what the bus asks done to the controls.
#include <FL/Fl.H>

#include "app/dialog_window.h"
#include "app/display_scale.h"
#include "app/fltk_controls.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/text_codec.h"

namespace {

constexpr const char* kApplicationName = "pellanor-launcher";

void PublishLater(void* data) { static_cast<CLauncher2Dlg*>(data)->PublishAccessibleWindow(); }

}  // namespace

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
