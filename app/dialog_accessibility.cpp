#include "app/dialog_accessibility.h"

#include <cstdio>

#include "app/control_ids.h"
#include "app/dialog_controls.h"
#include "app/page_view.h"
#include "config/localisation_table.h"
#include "platform/text_codec.h"

namespace {

// Ids of the painted texts (controls use their control ids).
enum : int { kTitleText = 1, kBodyText = 2, kMessageText = 3, kLabelBase = 100 };

AccessibleItem Text(int id, AccessibleRole role, const std::string& cp1252, const CRect& r) {
  AccessibleItem item;
  item.id = id;
  item.role = role;
  item.name = Cp1252ToUtf8(cp1252);
  item.x = r.left, item.y = r.top, item.width = r.Width(), item.height = r.Height();
  return item;
}

// Bullets, one a character, as the field shows it.
std::string Masked(const std::string& cp1252) {
  std::string out;
  for (size_t i = 0; i < cp1252.size(); ++i) out += "\xE2\x80\xA2";
  return out;
}

// The label's place: left of its field, as the paint handler draws it.
CRect LabelRect(const CRect& field) { return CRect(field.left - 60, field.top, field.left, field.bottom); }

}  // namespace

std::vector<AccessibleItem> DialogAccessibility::Items() {
  items_.clear();
  // Title and body text in the order they stand on the page.
  const bool bodyFirst = view_.textRect.top < view_.titleRect.top;
  Texts(bodyFirst);
  Fields();
  if (view_.showMessage && !view_.message.empty())
    items_.push_back(Text(kMessageText, AccessibleRole::Alert, view_.message, view_.messageRect));
  if (controls_.IsVisible(IDC_PROGRESS)) {
    AccessibleItem bar = Control(IDC_PROGRESS, AccessibleRole::ProgressBar, std::string());
    bar.value = controls_.ProgressPosition(IDC_PROGRESS);
    items_.push_back(bar);
  }
  Buttons();
  return items_;
}

AccessibleItem DialogAccessibility::Control(int id, AccessibleRole role, const std::string& cp1252Name) const {
  AccessibleItem item = Text(id, role, cp1252Name, controls_.Rect(id));
  item.enabled = controls_.IsEnabled(id);
  item.focused = controls_.FocusedId() == id;
  return item;
}

void DialogAccessibility::Texts(bool bodyFirst) {
  if (bodyFirst && !view_.text.empty())
    items_.push_back(Text(kBodyText, AccessibleRole::Label, view_.text, view_.textRect));
  if (!view_.title.empty()) items_.push_back(Text(kTitleText, AccessibleRole::Heading, view_.title, view_.titleRect));
  Radios();
  if (!bodyFirst && !view_.text.empty())
    items_.push_back(Text(kBodyText, AccessibleRole::Label, view_.text, view_.textRect));
}

void DialogAccessibility::Radios() {
  for (int id : {IDC_RADIO_CODE, IDC_RADIO_IDENT}) {
    if (!controls_.IsVisible(id)) continue;
    auto caption = view_.radioCaptions.find(id);
    AccessibleItem radio = Control(id, AccessibleRole::RadioButton,
                                   caption == view_.radioCaptions.end() ? std::string() : caption->second);
    radio.checked = controls_.IsChecked(id);
    items_.push_back(radio);
  }
}

void DialogAccessibility::Field(int id, AccessibleRole role, const std::string& label, const CRect& fieldRect) {
  if (!controls_.IsVisible(id)) return;
  items_.push_back(Text(kLabelBase + id, AccessibleRole::Label, label, LabelRect(fieldRect)));
  AccessibleItem entry = Control(id, role, label);
  const std::string text = controls_.Text(id);
  entry.text = role == AccessibleRole::PasswordText ? Masked(text) : Cp1252ToUtf8(text);
  entry.labelledBy = kLabelBase + id;
  items_.push_back(entry);
}

void DialogAccessibility::Fields() {
  char codeKey[64];
  std::snprintf(codeKey, sizeof codeKey, "IDS_EDITTEXTCODE%d", view_.page);
  Field(IDC_EDIT_CODE, AccessibleRole::Entry, view_.keyError ? Tr("IDS_ERRORKEY") : Tr(codeKey), view_.codeRect);
  Field(IDC_EDIT_LASTNAME, AccessibleRole::Entry, Tr("IDS_EDITTEXTNAME"), view_.lastNameRect);
  Field(IDC_EDIT_FIRSTNAME, AccessibleRole::Entry, Tr("IDS_EDITTEXTSURNAME"), view_.firstNameRect);
  Field(IDC_EDIT_MAIL, AccessibleRole::Entry, Tr("IDS_EDITTEXTMAIL"), view_.mailRect);
  Field(IDC_EDIT_LOGIN, AccessibleRole::Entry, Tr("IDS_EDITTEXTLOGIN"), view_.loginRect);
  Field(IDC_EDIT_PASSWORD, AccessibleRole::PasswordText, Tr("IDS_EDITTEXTPASSWORD"), view_.passwordRect);
}

void DialogAccessibility::Buttons() {
  const struct {
    int id;
    const char* caption;
  } buttons[] = {{IDC_BTN_PREV, "IDS_BUTTON_PREVIOUS"},
                 {IDC_BTN_NEXT, "IDS_BUTTON_NEXT"},
                 {IDC_BTN_END, view_.endShowsFinished ? "IDS_BUTTON_FINISHED" : "IDS_BUTTON_END"},
                 {IDC_BTN_MINIMIZE, "IDS_BUTTON_MINIMIZE"},
                 {IDC_BTN_CLOSE, "IDS_BUTTON_CLOSE"}};
  for (const auto& b : buttons)
    if (controls_.IsVisible(b.id)) items_.push_back(Control(b.id, AccessibleRole::PushButton, Tr(b.caption)));
}
