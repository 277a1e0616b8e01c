// The page content over the face, laid out once for every window system: the title, the
// field labels and frames, the error colours, the message line and the body text.
#include <cstdio>

#include "app/launcher2_dlg.h"
#include "app/page_painter.h"
#include "config/localisation_table.h"

namespace {

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kErrorColor = RGB(255, 0, 0);
constexpr int kLabelWidening = 60;  // labels start this far left of their field
constexpr int kLabelGap = 15;       // a moved field starts this far after its label

CRect Widened(const CRect& r) { return CRect(r.left - kLabelWidening, r.top, r.right, r.bottom); }

}  // namespace

bool CLauncher2Dlg::PaintPageContent(PagePainter& painter) {
  bool moved = false;
  // Moves a field to where its measured label leaves room. Done while painting, so the
  // window is repainted once more when this paint was limited to a part of it.
  auto place = [&](int id, const CRect& rect) {
    if (m_controls && m_controls->Place(id, rect)) moved = true;
  };
  // A label measured in the body font, and its field moved to follow it, framed.
  auto labelledField = [&](int id, const std::string& label, COLORREF color, const CRect& rect) {
    painter.SelectBodyFont(m_logFont);
    painter.SetColor(color);
    int width = painter.TextWidth(label);
    CRect labelRect = Widened(rect);
    painter.DrawWrapped(label, labelRect);
    CRect field(labelRect.left + width + kLabelGap, rect.top, rect.right, rect.bottom);
    place(id, field);
    painter.DrawFrame(field);
  };
  // A field that stays in place: frame, then label.
  auto fixedField = [&](const CRect& rect, const char* key, COLORREF color) {
    painter.DrawFrame(rect);
    painter.SelectBodyFont(m_logFont);
    painter.SetColor(color);
    painter.DrawWrapped(Tr(key), Widened(rect));
  };

  // The title, in the default (bold) paint font.
  painter.SetColor(kTextColor);
  painter.SelectTitleFont();
  painter.DrawWrapped(m_strTitle, m_rcTitle);

  // The code field's label, measured; the field follows it.
  if (IsItemVisible(IDC_EDIT_CODE)) {
    char key[64];
    std::snprintf(key, sizeof key, "IDS_EDITTEXTCODE%d", m_nPage);
    labelledField(IDC_EDIT_CODE, m_bKeyError ? Tr("IDS_ERRORKEY") : Tr(key), m_bKeyError ? kErrorColor : kTextColor,
                  m_rcCode);
  }

  // Errors on the fields turn their labels red.
  COLORREF labelColor = m_bFieldError ? kErrorColor : kTextColor;

  // The form's name and mail fields stay in place.
  if (IsItemVisible(IDC_EDIT_LASTNAME)) fixedField(m_rcLastName, "IDS_EDITTEXTNAME", labelColor);
  if (IsItemVisible(IDC_EDIT_FIRSTNAME)) fixedField(m_rcFirstName, "IDS_EDITTEXTSURNAME", labelColor);
  if (IsItemVisible(IDC_EDIT_MAIL)) fixedField(m_rcMail, "IDS_EDITTEXTMAIL", labelColor);

  if (IsItemVisible(IDC_PROGRESS)) place(IDC_PROGRESS, m_rcProgress);

  // The radios are children drawn after this handler, over the face just painted.

  // The login field stays at its place whatever the label.
  if (IsItemVisible(IDC_EDIT_LOGIN))
    fixedField(m_rcLogin, m_strProxy.empty() ? "IDS_EDITTEXTLOGIN" : "IDS_PROXY_USER", labelColor);

  // The password field follows its measured label, like the code field.
  if (IsItemVisible(IDC_EDIT_PASSWORD))
    labelledField(IDC_EDIT_PASSWORD, Tr("IDS_EDITTEXTPASSWORD"), labelColor, m_rcPassword);

  if (m_bShowMessage) {
    painter.SelectBodyFont(m_logFont);
    painter.SetColor(kErrorColor);
    painter.DrawWrapped(m_strMessage, m_rcMessage);
  } else if (m_bWaiting && !m_bInstallPage) {
    // The waiting line, where a failure's red line would come, in the body text's colour.
    painter.SelectBodyFont(m_logFont);
    painter.SetColor(kTextColor);
    painter.DrawWrapped(Tr("IDS_CONNECTING"), m_rcWaiting);
  }

  painter.SelectBodyFont(m_logFont);
  painter.SetColor(kTextColor);
  painter.DrawWrapped(m_strText, m_rcText);
  return moved;
}
