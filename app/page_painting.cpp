// The dialog's paint handler: the face, then the page content (title, field labels and
// frames, error colours, the message line and the body text).
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/text_codec.h"

namespace {

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kErrorColor = RGB(255, 0, 0);
constexpr COLORREF kFrameColor = RGB(0, 0, 0);
constexpr int kLabelWidening = 60;  // labels start this far left of their field
constexpr int kLabelGap = 15;       // a moved field starts this far after its label

// Word-wrapped at spaces, line feeds honoured, no symbol parsing ("@" in an address).
void DrawWrapped(const std::string& text, const CRect& r) {
  if (text.empty()) return;
  std::string utf8 = Cp1252ToUtf8(text);
  fl_draw(utf8.c_str(), r.left, r.top, r.Width(), r.Height(),
          static_cast<Fl_Align>(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE), nullptr, 0);
}

int TextWidth(const std::string& text) {
  std::string utf8 = Cp1252ToUtf8(text);
  return static_cast<int>(fl_width(utf8.c_str()) + 0.5);
}

// A one-pixel frame just outside the field's rectangle.
void DrawFrame(const CRect& field) {
  fl_color(ToFlColor(kFrameColor));
  fl_rect(field.left - 1, field.top - 1, field.Width() + 2, field.Height() + 2);
}

CRect Widened(const CRect& r) { return CRect(r.left - kLabelWidening, r.top, r.right, r.bottom); }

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
  if (m_pLogo) m_pLogo->Draw(20, 20);
  PaintPageContent();
}

void CLauncher2Dlg::PaintPageContent() {
  bool moved = false;
  // Moves a field to where its measured label leaves room. Done while painting, so the
  // window is repainted once more when this paint was limited to a part of it.
  auto place = [&](int id, const CRect& rect) {
    if (m_controls && m_controls->Place(id, rect)) moved = true;
  };

  // 2. The title, in the default (bold) paint font.
  fl_color(ToFlColor(kTextColor));
  fl_font(kTitleFont, kTitleFontSize);
  DrawWrapped(m_strTitle, m_rcTitle);

  // 3. The code field's label, measured; the field follows it.
  if (IsItemVisible(IDC_EDIT_CODE)) {
    char key[64];
    std::snprintf(key, sizeof key, "IDS_EDITTEXTCODE%d", m_nPage);
    std::string label = m_bKeyError ? Tr("IDS_ERRORKEY") : Tr(key);
    SelectFont(m_logFont);
    fl_color(ToFlColor(m_bKeyError ? kErrorColor : kTextColor));
    int width = TextWidth(label);
    CRect labelRect = Widened(m_rcCode);
    DrawWrapped(label, labelRect);
    CRect field(labelRect.left + width + kLabelGap, m_rcCode.top, m_rcCode.right, m_rcCode.bottom);
    place(IDC_EDIT_CODE, field);
    DrawFrame(field);
  }

  // 4. Errors on the fields turn their labels red.
  COLORREF labelColor = m_bFieldError ? kErrorColor : kTextColor;

  // 5. The form's name and mail fields: frame, then label; the fields stay in place.
  struct NamedField {
    int id;
    const CRect& rect;
    const char* key;
  };
  const NamedField formFields[] = {
      {IDC_EDIT_LASTNAME, m_rcLastName, "IDS_EDITTEXTNAME"},
      {IDC_EDIT_FIRSTNAME, m_rcFirstName, "IDS_EDITTEXTSURNAME"},
      {IDC_EDIT_MAIL, m_rcMail, "IDS_EDITTEXTMAIL"},
  };
  for (const NamedField& f : formFields) {
    if (!IsItemVisible(f.id)) continue;
    DrawFrame(f.rect);
    SelectFont(m_logFont);
    fl_color(ToFlColor(labelColor));
    DrawWrapped(Tr(f.key), Widened(f.rect));
  }

  // 6. The progress bar where the page wants it.
  if (IsItemVisible(IDC_PROGRESS)) place(IDC_PROGRESS, m_rcProgress);

  // 7. The radios are children drawn after this handler, over the face just painted.

  // 8. The login field: frame and label; the field stays at its place whatever the label.
  if (IsItemVisible(IDC_EDIT_LOGIN)) {
    DrawFrame(m_rcLogin);
    SelectFont(m_logFont);
    fl_color(ToFlColor(labelColor));
    DrawWrapped(Tr("IDS_EDITTEXTLOGIN"), Widened(m_rcLogin));
  }

  // 9. The password field follows its measured label, like the code field.
  if (IsItemVisible(IDC_EDIT_PASSWORD)) {
    std::string label = Tr("IDS_EDITTEXTPASSWORD");
    SelectFont(m_logFont);
    fl_color(ToFlColor(labelColor));
    int width = TextWidth(label);
    CRect labelRect = Widened(m_rcPassword);
    DrawWrapped(label, labelRect);
    CRect field(labelRect.left + width + kLabelGap, m_rcPassword.top, m_rcPassword.right, m_rcPassword.bottom);
    place(IDC_EDIT_PASSWORD, field);
    DrawFrame(field);
  }

  // 10. The red message line.
  if (m_bShowMessage) {
    SelectFont(m_logFont);
    fl_color(ToFlColor(kErrorColor));
    DrawWrapped(m_strMessage, m_rcMessage);
  }

  // 11. The body text.
  SelectFont(m_logFont);
  fl_color(ToFlColor(kTextColor));
  DrawWrapped(m_strText, m_rcText);

  if (moved) m_pWindow->ScheduleRepaint();
}
