// The dialog's controls on FLTK: image buttons, inputs (the code field a ColorEdit, the
// password masked), transparent radios and a progress bar, all children of the dialog's
// window, which owns them; the buttons, whose images the dialog replaces, are deleted
// with this object. The dialog speaks in design pixels; the widgets are placed, sized and
// given fonts at the display scale.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/dialog_controls.h"
#include "app/display_scale.h"

class Fl_Widget;
class DialogWindow;
class SkinButton;

class FltkControls : public DialogControls {
 public:
  // window may be null: nothing is created then, and every control is missing.
  explicit FltkControls(DialogWindow* window);
  ~FltkControls() override;
  FltkControls(const FltkControls&) = delete;
  FltkControls& operator=(const FltkControls&) = delete;

  void CreateEdit(int id, const CRect& rect, EditKind kind) override;
  void CreateRadio(int id, const CRect& rect, const std::string& text) override;
  void CreateProgress(int id, const CRect& rect) override;
  bool CreateButton(int id, const char* baseName, int x, int y, OnSkinButtonEvent callback, void* context,
                    int value) override;
  bool Exists(int id) const override;
  void SetCommandHandler(std::function<void(int id)> handler) override;

  void Show(int id, bool show) override;
  void Enable(int id, bool enable) override;
  bool IsVisible(int id) const override;
  bool IsEnabled(int id) const override;
  void Move(int id, const CRect& rect) override;
  bool Place(int id, const CRect& rect) override;
  CRect Rect(int id) const override;

  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  void SelectAll(int id) override;
  void SetColors(int id, COLORREF background, COLORREF foreground) override;
  void SetCheck(int id, bool checked) override;
  bool IsChecked(int id) const override;
  void SetProgress(int id, int position) override;
  int ProgressPosition(int id) const override;
  void SetImages(int id, const char* normalName, const char* hoverName) override;

  void AllowFocus(int id, bool allow) override;
  bool CanFocus(int id) const override;
  bool TakeFocus(int id) override;
  int FocusedId() const override;

  void Invalidate() override;
  void InvalidateRect(const CRect& rect) override;
  void UpdateWindow() override;
  void SetWindowText(const std::string& text) override;
  int WrappedTextHeight(const std::string& text, const LogFont& font, int width) const override;
  void StartTimer(int ms, std::function<void()> action) override;
  void StopTimer() override;
  void SetBusyCursor(bool busy) override;

  // The widget of a control id (null when it does not exist), for the window's own code
  // and for tests that look at the widgets.
  Fl_Widget* Widget(int id) const;
  SkinButton* Button(int id) const;
  // Presses a button or chooses a radio as a click would; false for anything else or a
  // disabled control.
  bool Activate(int id);

 private:
  void Add(int id, Fl_Widget* widget);
  static void TimerFired(void* data);
  void InvalidatePx(const CRect& rect);

  DialogWindow* window_;
  Scaler scale_;
  std::map<int, Fl_Widget*> widgets_;
  std::function<void(int)> onCommand_;
  std::string windowText_;
  std::function<void()> timerAction_;
};
