// The dialog's page content drawn with GDI, over the face the window has just painted,
// every place, size and font height of the design at the display scale.
#include "app/display_scale.h"
#include "app/launcher2_dlg.h"
#include "app/page_painter.h"
#include "app/win32/dialog_window.h"
#include "config/localisation_table.h"

namespace {

constexpr COLORREF kFrameColor = RGB(0, 0, 0);

// The titles' font: the window system's default paint font is a bold sans; the same bold
// sans cut and size as the Linux build draws them, so both builds show the same page.
LogFont TitleFont() {
  LogFont font;
  font.lfHeight = 14;
  font.lfWeight = kBoldWeight;
  return font;
}

class GdiPagePainter : public PagePainter {
 public:
  explicit GdiPagePainter(HDC dc) : dc_(dc), oldFont_(GetCurrentObject(dc, OBJ_FONT)) {
    SetBkMode(dc_, TRANSPARENT);
  }
  ~GdiPagePainter() override {
    SelectObject(dc_, oldFont_);
    for (Font& f : fonts_)
      if (f.handle) DeleteObject(f.handle);
  }
  GdiPagePainter(const GdiPagePainter&) = delete;
  GdiPagePainter& operator=(const GdiPagePainter&) = delete;

  void SetColor(COLORREF color) override { SetTextColor(dc_, color); }
  void SelectTitleFont() override { SelectBodyFont(TitleFont()); }
  void SelectBodyFont(const LogFont& design) override {
    LogFont font = design;
    font.lfHeight = scale_.Px(design.lfHeight);
    // One font object per description for the whole paint: the title's and the body's.
    for (Font& f : fonts_) {
      if (f.handle && f.height == font.lfHeight && f.weight == font.lfWeight) {
        SelectObject(dc_, f.handle);
        return;
      }
    }
    Font& slot = fonts_[next_];
    next_ = (next_ + 1) % kFontSlots;
    if (slot.handle) {
      SelectObject(dc_, oldFont_);
      DeleteObject(slot.handle);
    }
    slot = Font{CreateBodyFont(font), font.lfHeight, font.lfWeight};
    SelectObject(dc_, slot.handle);
  }
  void DrawWrapped(const std::string& text, const CRect& r) override {
    if (text.empty()) return;
    std::wstring wide = Wide(text);
    const CRect px = scale_.Px(r);
    RECT area = {px.left, px.top, px.right, px.bottom};
    // No prefix: "&" is text, not a mnemonic.
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &area, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  }
  int TextWidth(const std::string& text) override {
    std::wstring wide = Wide(text);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    // Rounded up: a field placed after the measured text never covers its end.
    return scale_.DesignCovering(size.cx);
  }
  void DrawFrame(const CRect& designField) override {
    // As thick as one design pixel is on the screen, just outside the field.
    const CRect field = scale_.Px(designField);
    const int thickness = scale_.Px(1) > 0 ? scale_.Px(1) : 1;
    HBRUSH brush = CreateSolidBrush(kFrameColor);
    for (int i = 1; i <= thickness; ++i) {
      RECT r = {field.left - i, field.top - i, field.right + i, field.bottom + i};
      FrameRect(dc_, &r, brush);
    }
    DeleteObject(brush);
  }

 private:
  HDC dc_;
  const Scaler scale_;
  HGDIOBJ oldFont_;
  struct Font {
    HFONT handle = nullptr;
    int height = 0;
    int weight = 0;
  };
  static constexpr int kFontSlots = 2;
  Font fonts_[kFontSlots];
  int next_ = 0;
};

}  // namespace

void DialogWindow::PaintPage(CLauncher2Dlg* dialog, HDC dc) {
  dialog->SetWindowText(Tr("IDS_TASKTITLE"));
  bool moved;
  {
    GdiPagePainter painter(dc);
    moved = dialog->PaintPageContent(painter);
  }
  // A field moved while painting: once more, with the field at its new place.
  if (moved) dialog->Invalidate();
  else if (dialog->Controls()) dialog->Controls()->DescribeForReaders(dialog->AccessibleItems());
}
