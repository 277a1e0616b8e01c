// What the dialog shows, as a screen reader reads it: the page's title, the radios, the
// body text, each field with its label, the red message line, the progress bar and the
// buttons, in that order; places in design pixels.
#pragma once

#include <string>
#include <vector>

#include "app/dialog_types.h"
#include "platform/accessibility.h"

class DialogControls;
struct PageView;

class DialogAccessibility {
 public:
  DialogAccessibility(const PageView& view, const DialogControls& controls) : view_(view), controls_(controls) {}
  std::vector<AccessibleItem> Items();

 private:
  AccessibleItem Control(int id, AccessibleRole role, const std::string& cp1252Name) const;
  void Texts(bool bodyFirst);
  void Radios();
  void Field(int id, AccessibleRole role, const std::string& label, const CRect& fieldRect);
  void Fields();
  void Buttons();

  const PageView& view_;
  const DialogControls& controls_;
  std::vector<AccessibleItem> items_;
};
