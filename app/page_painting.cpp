// The dialog's paint handler on FLTK: the face, then the page content drawn with fl_draw,
// every place, size and font height of the design at the display scale.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/display_scale.h"
#include "app/launcher2_dlg.h"
#include "app/page_painter.h"
#include "config/localisation_table.h"
#include "platform/text_codec.h"

namespace {

constexpr COLORREF kFrameColor = RGB(0, 0, 0);

class FltkPagePainter : public PagePainter {
 public:
  explicit FltkPagePainter(const Scaler& scale) : scale_(scale) {}
  void SetColor(COLORREF color) override { fl_color(ToFlColor(color)); }
  void SelectTitleFont() override { fl_font(kTitleFont, scale_.Px(kTitleFontSize)); }
  void SelectBodyFont(const LogFont& font) override { fl_font(FontFace(font), scale_.Px(FontSize(font))); }
  void DrawWrapped(const std::string& text, const CRect& area) override {
    if (text.empty()) return;
    const CRect r = scale_.Px(area);
    std::string utf8 = Cp1252ToUtf8(text);
    // The last argument turns symbol parsing off: "@" in an address is no symbol.
    fl_draw(utf8.c_str(), r.left, r.top, r.Width(), r.Height(),
            static_cast<Fl_Align>(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE), nullptr, 0);
  }
  int TextWidth(const std::string& text) override {
    std::string utf8 = Cp1252ToUtf8(text);
    // Rounded up: a field placed after the measured text never covers its end.
    return scale_.DesignCovering(static_cast<int>(fl_width(utf8.c_str()) + 0.5));
  }
  void DrawFrame(const CRect& designField) override {
    // As thick as one design pixel is on the screen, just outside the field.
    const CRect field = scale_.Px(designField);
    const int thickness = scale_.Px(1) > 0 ? scale_.Px(1) : 1;
    fl_color(ToFlColor(kFrameColor));
    for (int i = 1; i <= thickness; ++i) fl_rect(field.left - i, field.top - i, field.Width() + 2 * i, field.Height() + 2 * i);
  }

 private:
  const Scaler& scale_;
};

}  // namespace

void CLauncher2Dlg::OnPaint() {
  if (!m_pWindow) return;
  SetWindowText(Tr("IDS_TASKTITLE"));
  // The face: a plain fill under the picture, so its anti-aliased edges blend with
  // something defined. The picture was blended over that fill once at loading.
  if (!m_pBackground || m_pBackground->Width() < m_pWindow->w() || m_pBackground->Height() < m_pWindow->h()) {
    fl_color(ToFlColor(kFaceFill));
    fl_rectf(0, 0, m_pWindow->w(), m_pWindow->h());
  }
  if (m_pBackground) m_pBackground->Draw(0, 0);
  const Scaler scale;
  if (m_pLogo) m_pLogo->Draw(scale.Px(20), scale.Px(20));
  FltkPagePainter painter(scale);
  if (PaintPageContent(painter)) m_pWindow->ScheduleRepaint();
}
