// The dialog's controls as the dialog's logic sees them: addressed by control id, created
// on first use and then shown, hidden, enabled, moved, given text, pictures or a progress
// position. One implementation puts the window system's controls underneath (FLTK widgets
// on Linux); a test can put a recording fake there and drive the pages without a display.
// Texts cross this interface in Windows-1252.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dialog_types.h"
#include "app/skin_button_event.h"
#include "platform/accessibility.h"

// How an edit field is made: a plain one, a masked one for the password, or the code
// field with colours of its own.
enum class EditKind { Plain, Password, Colored };

class DialogControls {
 public:
  virtual ~DialogControls() = default;

  // --- Creation (a control that exists already is only moved) ------------------------
  virtual void CreateEdit(int id, const CRect& rect, EditKind kind) = 0;
  virtual void CreateRadio(int id, const CRect& rect, const std::string& text) = 0;
  // The bar's range is 0 to 100.
  virtual void CreateProgress(int id, const CRect& rect) = 0;
  // An image button of base name at (x, y), sized by its normal picture (base + "_ON");
  // false, and nothing created, when that picture is missing.
  virtual bool CreateButton(int id, const char* baseName, int x, int y, OnSkinButtonEvent callback, void* context,
                            int value) = 0;
  virtual bool Exists(int id) const = 0;
  // A choice of the user on a control that is no button (a radio chosen): the control id.
  virtual void SetCommandHandler(std::function<void(int id)> handler) = 0;

  // --- State ---------------------------------------------------------------------------
  virtual void Show(int id, bool show) = 0;
  virtual void Enable(int id, bool enable) = 0;
  virtual bool IsVisible(int id) const = 0;
  virtual bool IsEnabled(int id) const = 0;
  // Moves the control and repaints what it left and where it went.
  virtual void Move(int id, const CRect& rect) = 0;
  // Moves the control from the paint handler, which repaints afterwards itself; true
  // when it moved.
  virtual bool Place(int id, const CRect& rect) = 0;
  virtual CRect Rect(int id) const = 0;

  // --- Content -------------------------------------------------------------------------
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void SelectAll(int id) = 0;
  virtual void SetColors(int id, COLORREF background, COLORREF foreground) = 0;
  // A radio: checked alone in its group, or unchecked.
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool IsChecked(int id) const = 0;
  // Clamped to the bar's range.
  virtual void SetProgress(int id, int position) = 0;
  virtual int ProgressPosition(int id) const = 0;
  // Replaces a button's normal picture and, when hoverName is given, its hover picture.
  virtual void SetImages(int id, const char* normalName, const char* hoverName) = 0;

  // --- Keyboard focus ------------------------------------------------------------------
  // Buttons are in the dialog's Tab order only when allowed.
  virtual void AllowFocus(int id, bool allow) = 0;
  // Visible and enabled where the user can see it: Tab can reach it.
  virtual bool CanFocus(int id) const = 0;
  // true when the control took the focus (an edit then has its caret at the end).
  virtual bool TakeFocus(int id) = 0;
  // The control that has the focus; 0 when none of the dialog's has it.
  virtual int FocusedId() const = 0;

  // --- The dialog window itself -----------------------------------------------------
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const CRect& rect) = 0;
  // Paints what is invalid now, before returning.
  virtual void UpdateWindow() = 0;
  virtual void SetWindowText(const std::string& text) = 0;
  // The height text takes word-wrapped at width in font.
  virtual int WrappedTextHeight(const std::string& text, const LogFont& font, int width) const = 0;

  // --- Waiting for the service --------------------------------------------------------
  // Calls action once, ms from now, from the event dispatch (which the service waits run);
  // a second call replaces the first. Window systems without a timer here never call it.
  virtual void StartTimer(int ms, std::function<void()> action) { (void)ms, (void)action; }
  virtual void StopTimer() {}
  // The busy (watch) cursor over the whole window, or the normal one again.
  virtual void SetBusyCursor(bool busy) { (void)busy; }
  // --- Screen readers ------------------------------------------------------------------
  // What the window shows, in reading order (CLauncher2Dlg::AccessibleItems), for a
  // window system whose readers find the controls themselves: it names the controls and
  // puts the painted texts where a reader looks. Nothing by default (on Linux the
  // accessibility bus is fed directly).
  virtual void DescribeForReaders(const std::vector<AccessibleItem>& items) { (void)items; }
};
