// Where Tab and Shift-Tab lead: the visible, enabled fields and page buttons in reading
// order, top to bottom and left to right.
#pragma once

#include <vector>

class DialogControls;

// The controls Tab reaches, in reading order.
std::vector<int> FocusableInReadingOrder(const DialogControls& controls);
// The next (or previous) of them after the focused one takes the focus; the first (or
// last) when the focus is elsewhere.
void MoveFocusInReadingOrder(DialogControls& controls, bool forward);
