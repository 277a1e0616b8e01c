#include "app/focus_order.h"

#include <algorithm>

#include "app/control_ids.h"
#include "app/dialog_controls.h"

std::vector<int> FocusableInReadingOrder(const DialogControls& controls) {
  static const int kIds[] = {IDC_RADIO_CODE, IDC_EDIT_CODE,     IDC_RADIO_IDENT, IDC_EDIT_LASTNAME,
                             IDC_EDIT_FIRSTNAME, IDC_EDIT_MAIL, IDC_EDIT_LOGIN, IDC_EDIT_PASSWORD,
                             IDC_BTN_PREV,   IDC_BTN_END,       IDC_BTN_NEXT};
  std::vector<int> order;
  for (int id : kIds)
    if (controls.CanFocus(id)) order.push_back(id);
  // Reading order: by row, then from left to right.
  std::stable_sort(order.begin(), order.end(), [&controls](int a, int b) {
    CRect ra = controls.Rect(a), rb = controls.Rect(b);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  return order;
}

void MoveFocusInReadingOrder(DialogControls& controls, bool forward) {
  std::vector<int> order = FocusableInReadingOrder(controls);
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  const int focus = controls.FocusedId();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == focus) at = i;
  for (int step = 1; step <= n; ++step) {
    int i = at < 0 ? (forward ? step - 1 : n - step) : ((at + (forward ? step : -step)) % n + n) % n;
    if (controls.TakeFocus(order[i])) return;
  }
}
