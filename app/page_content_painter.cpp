#include "app/page_content_painter.h"

#include <cstdio>

#include "app/control_ids.h"
#include "app/dialog_controls.h"
#include "app/page_painter.h"
#include "app/page_view.h"
#include "config/localisation_table.h"

namespace {

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kErrorColor = RGB(255, 0, 0);
constexpr int kLabelWidening = 60;  // labels start this far left of their field
constexpr int kLabelGap = 15;       // a moved field starts this far after its label

CRect Widened(const CRect& r) { return CRect(r.left - kLabelWidening, r.top, r.right, r.bottom); }

}  // namespace

bool PageContentPainter::Paint() {
  moved_ = false;
  // The title, in the default (bold) paint font.
  painter_.SetColor(kTextColor);
  painter_.SelectTitleFont();
  painter_.DrawWrapped(view_.title, view_.titleRect);
  Fields();
  MessageLine();
  BodyText(view_.text, kTextColor, view_.textRect);
  return moved_;
}

bool PageContentPainter::IsVisible(int id) const { return controls_ && controls_->IsVisible(id); }

void PageContentPainter::Place(int id, const CRect& rect) {
  if (controls_ && controls_->Place(id, rect)) moved_ = true;
}

void PageContentPainter::LabelledField(int id, const std::string& label, COLORREF color, const CRect& rect) {
  painter_.SelectBodyFont(view_.bodyFont);
  painter_.SetColor(color);
  int width = painter_.TextWidth(label);
  CRect labelRect = Widened(rect);
  painter_.DrawWrapped(label, labelRect);
  CRect field(labelRect.left + width + kLabelGap, rect.top, rect.right, rect.bottom);
  Place(id, field);
  painter_.DrawFrame(field);
}

void PageContentPainter::FixedField(const CRect& rect, const char* key, COLORREF color) {
  painter_.DrawFrame(rect);
  painter_.SelectBodyFont(view_.bodyFont);
  painter_.SetColor(color);
  painter_.DrawWrapped(Tr(key), Widened(rect));
}

void PageContentPainter::BodyText(const std::string& text, COLORREF color, const CRect& rect) {
  painter_.SelectBodyFont(view_.bodyFont);
  painter_.SetColor(color);
  painter_.DrawWrapped(text, rect);
}

void PageContentPainter::Fields() {
  // The code field's label, measured; the field follows it.
  if (IsVisible(IDC_EDIT_CODE)) {
    char key[64];
    std::snprintf(key, sizeof key, "IDS_EDITTEXTCODE%d", view_.page);
    LabelledField(IDC_EDIT_CODE, view_.keyError ? Tr("IDS_ERRORKEY") : Tr(key),
                  view_.keyError ? kErrorColor : kTextColor, view_.codeRect);
  }
  // Errors on the fields turn their labels red.
  COLORREF labelColor = view_.fieldError ? kErrorColor : kTextColor;
  // The form's name and mail fields stay in place.
  if (IsVisible(IDC_EDIT_LASTNAME)) FixedField(view_.lastNameRect, "IDS_EDITTEXTNAME", labelColor);
  if (IsVisible(IDC_EDIT_FIRSTNAME)) FixedField(view_.firstNameRect, "IDS_EDITTEXTSURNAME", labelColor);
  if (IsVisible(IDC_EDIT_MAIL)) FixedField(view_.mailRect, "IDS_EDITTEXTMAIL", labelColor);
  if (IsVisible(IDC_PROGRESS)) Place(IDC_PROGRESS, view_.progressRect);
  // The radios are children drawn after this handler, over the face just painted.
  // The login field stays at its place whatever the label.
  if (IsVisible(IDC_EDIT_LOGIN))
    FixedField(view_.loginRect, view_.proxyLogin ? "IDS_PROXY_USER" : "IDS_EDITTEXTLOGIN", labelColor);
  // The password field follows its measured label, like the code field.
  if (IsVisible(IDC_EDIT_PASSWORD))
    LabelledField(IDC_EDIT_PASSWORD, Tr("IDS_EDITTEXTPASSWORD"), labelColor, view_.passwordRect);
}

void PageContentPainter::MessageLine() {
  if (view_.showMessage) {
    BodyText(view_.message, kErrorColor, view_.messageRect);
  } else if (view_.waiting && !view_.installPage) {
    // The waiting line, where a failure's red line would come, in the body text's colour.
    BodyText(Tr("IDS_CONNECTING"), kTextColor, view_.waitingRect);
  }
}
