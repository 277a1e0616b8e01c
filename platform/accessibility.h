// The wizard on the desktop's accessibility bus (AT-SPI), for screen readers: the window
// and its controls published as ATK objects through the AT-SPI bridge, whose D-Bus traffic
// runs on GLib's main context, iterated from the toolkit's own event loop (FLTK watches
// GLib's descriptors and time-outs). The dialog describes what the customer sees; this
// layer keeps the published objects in step and announces every change (focus, text,
// states, the message line appearing).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class AccessibleRole { Heading, Label, Alert, Entry, PasswordText, PushButton, RadioButton, ProgressBar };

// One control or painted text of the window. Texts are UTF-8; places in window pixels.
struct AccessibleItem {
  int id = 0;  // stable for the run: the same control or text keeps its object
  AccessibleRole role = AccessibleRole::Label;
  std::string name;  // a button's caption, a label's or heading's text
  std::string text;  // an entry's content (a password field's: bullets only)
  int labelledBy = 0;  // id of the label of an entry, 0 for none
  bool focused = false, enabled = true, checked = false;
  int x = 0, y = 0, width = 0, height = 0;
  double value = 0, minimum = 0, maximum = 100;  // a progress bar's
};

// What a screen reader may do through the bus, handed to the dialog: set an entry's text,
// press a button or choose a radio (run from the event loop, after the call returned),
// move the keyboard focus.
struct AccessibleActions {
  std::function<void(int id, const std::string& utf8)> setText;
  std::function<void(int id)> activate;
  std::function<void(int id)> focus;
};

// Publishes the application when an accessibility bus is running (NO_AT_BRIDGE=1 turns it
// off); false, at once and silently, when none is: nothing is then published and nothing
// waited for. A session bus is never started for it.
bool StartAccessibility(const std::string& applicationName, AccessibleActions actions);
bool AccessibilityActive();
// The window now (role frame, name = title) with the items shown; what changed since the
// last call is announced.
void PublishAccessibleWindow(const std::string& title, int x, int y, int width, int height,
                             const std::vector<AccessibleItem>& items);
void StopAccessibility();
