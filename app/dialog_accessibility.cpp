// What the dialog shows, as a screen reader reads it: the page's title, the radios, the
// body text, each field with its label, the red message line, the progress bar and the
// buttons, in that order; places in design pixels.
#include <cstdio>

#include "app/launcher2_dlg.h"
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

}  // namespace

std::vector<AccessibleItem> CLauncher2Dlg::AccessibleItems() const {
  std::vector<AccessibleItem> items;
  if (!m_controls) return items;
  const DialogControls& c = *m_controls;
  auto control = [&](int id, AccessibleRole role, const std::string& cp1252Name) {
    CRect r = c.Rect(id);
    AccessibleItem item = Text(id, role, cp1252Name, r);
    item.enabled = c.IsEnabled(id);
    item.focused = c.FocusedId() == id;
    return item;
  };
  auto field = [&](int id, AccessibleRole role, const std::string& label, const CRect& labelRect) {
    if (!c.IsVisible(id)) return;
    items.push_back(Text(kLabelBase + id, AccessibleRole::Label, label, labelRect));
    AccessibleItem entry = control(id, role, label);
    const std::string text = c.Text(id);
    entry.text = role == AccessibleRole::PasswordText ? Masked(text) : Cp1252ToUtf8(text);
    entry.labelledBy = kLabelBase + id;
    items.push_back(entry);
  };
  // The label's place: left of its field, as the paint handler draws it.
  auto labelRect = [](const CRect& field) { return CRect(field.left - 60, field.top, field.left, field.bottom); };

  // Title and body text in the order they stand on the page.
  const bool bodyFirst = m_rcText.top < m_rcTitle.top;
  if (bodyFirst && !m_strText.empty()) items.push_back(Text(kBodyText, AccessibleRole::Label, m_strText, m_rcText));
  if (!m_strTitle.empty()) items.push_back(Text(kTitleText, AccessibleRole::Heading, m_strTitle, m_rcTitle));
  for (int id : {IDC_RADIO_CODE, IDC_RADIO_IDENT}) {
    if (!c.IsVisible(id)) continue;
    auto caption = m_radioCaptions.find(id);
    AccessibleItem radio =
        control(id, AccessibleRole::RadioButton, caption == m_radioCaptions.end() ? std::string() : caption->second);
    radio.checked = c.IsChecked(id);
    items.push_back(radio);
  }
  if (!bodyFirst && !m_strText.empty()) items.push_back(Text(kBodyText, AccessibleRole::Label, m_strText, m_rcText));
  char codeKey[64];
  std::snprintf(codeKey, sizeof codeKey, "IDS_EDITTEXTCODE%d", m_nPage);
  field(IDC_EDIT_CODE, AccessibleRole::Entry, m_bKeyError ? Tr("IDS_ERRORKEY") : Tr(codeKey), labelRect(m_rcCode));
  field(IDC_EDIT_LASTNAME, AccessibleRole::Entry, Tr("IDS_EDITTEXTNAME"), labelRect(m_rcLastName));
  field(IDC_EDIT_FIRSTNAME, AccessibleRole::Entry, Tr("IDS_EDITTEXTSURNAME"), labelRect(m_rcFirstName));
  field(IDC_EDIT_MAIL, AccessibleRole::Entry, Tr("IDS_EDITTEXTMAIL"), labelRect(m_rcMail));
  field(IDC_EDIT_LOGIN, AccessibleRole::Entry, Tr("IDS_EDITTEXTLOGIN"), labelRect(m_rcLogin));
  field(IDC_EDIT_PASSWORD, AccessibleRole::PasswordText, Tr("IDS_EDITTEXTPASSWORD"), labelRect(m_rcPassword));
  if (m_bShowMessage && !m_strMessage.empty())
    items.push_back(Text(kMessageText, AccessibleRole::Alert, m_strMessage, m_rcMessage));
  if (c.IsVisible(IDC_PROGRESS)) {
    AccessibleItem bar = control(IDC_PROGRESS, AccessibleRole::ProgressBar, std::string());
    bar.value = c.ProgressPosition(IDC_PROGRESS);
    items.push_back(bar);
  }
  const struct {
    int id;
    const char* caption;
  } buttons[] = {{IDC_BTN_PREV, "IDS_BUTTON_PREVIOUS"},
                 {IDC_BTN_NEXT, "IDS_BUTTON_NEXT"},
                 {IDC_BTN_END, m_bEndShowsFinished ? "IDS_BUTTON_FINISHED" : "IDS_BUTTON_END"},
                 {IDC_BTN_MINIMIZE, "IDS_BUTTON_MINIMIZE"},
                 {IDC_BTN_CLOSE, "IDS_BUTTON_CLOSE"}};
  for (const auto& b : buttons)
    if (c.IsVisible(b.id)) items.push_back(control(b.id, AccessibleRole::PushButton, Tr(b.caption)));
  return items;
}
