// The dialog's controls without any window: each control is a record of what the dialog
// last did to it (created, shown, enabled, placed, its text, pictures, check and bar
// position), the keyboard focus is an id, and the window's repaints are counted. What a
// real window system would decide itself (a text's height) is a plain rule here.
#pragma once

#include <map>
#include <string>

#include "app/dialog_controls.h"

struct FakeControl {
  enum Kind { Edit, Radio, Progress, Button } kind = Edit;
  EditKind edit = EditKind::Plain;
  bool visible = true;  // created visible, as the dialog's controls are
  bool enabled = true;
  bool checked = false;
  bool focusAllowed = true;  // buttons only when allowed
  CRect rect;
  std::string text;  // an edit's text or a radio's label
  int position = 0;
  std::string normalImage, hoverImage;  // a button's pictures by resource name
  COLORREF background = 0, foreground = 0;
};

class FakeControls : public DialogControls {
 public:
  // Pictures that "exist": a button whose normal picture is not among them is not made.
  // Empty: every picture exists.
  std::map<std::string, bool> missingImages;
  std::map<int, FakeControl> controls;
  int focus = 0;
  int invalidations = 0;
  int updates = 0;
  std::string windowText;
  std::function<void(int)> onCommand;
  struct ButtonCallback {
    OnSkinButtonEvent function = nullptr;
    void* context = nullptr;
  };
  std::map<int, ButtonCallback> callbacks;
  static constexpr int kLineHeight = 14;  // every wrapped line of text

  const FakeControl* Find(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
  }
  FakeControl* Find(int id) {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
  }
  // What a press and release of a button over itself sends its owner.
  void Click(int id) {
    const ButtonCallback& c = callbacks[id];
    const FakeControl* b = Find(id);
    if (!c.function || !b || !b->visible || !b->enabled) return;
    c.function(c.context, 0, LeftDown, nullptr, MK_LBUTTON, 1, 1);
    c.function(c.context, 0, LeftUp, nullptr, 0, 1, 1);
  }
  // The user choosing a radio.
  void Choose(int id) {
    SetCheck(id, true);
    if (onCommand) onCommand(id);
  }

  void CreateEdit(int id, const CRect& rect, EditKind kind) override {
    if (Exists(id)) return Move(id, rect);
    FakeControl& c = controls[id];
    c.kind = FakeControl::Edit;
    c.edit = kind;
    c.rect = rect;
  }
  void CreateRadio(int id, const CRect& rect, const std::string& text) override {
    if (Exists(id)) return Move(id, rect);
    FakeControl& c = controls[id];
    c.kind = FakeControl::Radio;
    c.rect = rect;
    c.text = text;
  }
  void CreateProgress(int id, const CRect& rect) override {
    if (Exists(id)) return Move(id, rect);
    FakeControl& c = controls[id];
    c.kind = FakeControl::Progress;
    c.rect = rect;
  }
  bool CreateButton(int id, const char* baseName, int x, int y, OnSkinButtonEvent callback, void* context,
                    int) override {
    std::string normal = std::string(baseName) + "_ON";
    if (!Exists(id)) {
      if (missingImages.count(normal)) return false;
      FakeControl& c = controls[id];
      c.kind = FakeControl::Button;
      c.focusAllowed = false;
      c.rect = CRect(x, y, x + 126, y + 42);
      c.normalImage = normal;
      c.hoverImage = std::string(baseName) + "_OV";
    }
    callbacks[id] = {callback, context};
    return true;
  }
  bool Exists(int id) const override { return Find(id) != nullptr; }
  void SetCommandHandler(std::function<void(int id)> handler) override { onCommand = std::move(handler); }

  void Show(int id, bool show) override {
    if (FakeControl* c = Find(id)) c->visible = show;
  }
  void Enable(int id, bool enable) override {
    if (FakeControl* c = Find(id)) c->enabled = enable;
  }
  bool IsVisible(int id) const override { return Find(id) && Find(id)->visible; }
  bool IsEnabled(int id) const override { return Find(id) && Find(id)->enabled; }
  void Move(int id, const CRect& rect) override {
    if (FakeControl* c = Find(id)) c->rect = rect;
  }
  bool Place(int id, const CRect& rect) override {
    FakeControl* c = Find(id);
    if (!c || c->rect == rect) return false;
    c->rect = rect;
    return true;
  }
  CRect Rect(int id) const override { return Find(id) ? Find(id)->rect : CRect(); }

  std::string Text(int id) const override {
    const FakeControl* c = Find(id);
    return c && c->kind == FakeControl::Edit ? c->text : std::string();
  }
  void SetText(int id, const std::string& text) override {
    FakeControl* c = Find(id);
    if (c && c->kind == FakeControl::Edit) c->text = text;
  }
  void SelectAll(int) override {}
  void SetColors(int id, COLORREF background, COLORREF foreground) override {
    if (FakeControl* c = Find(id)) {
      c->background = background;
      c->foreground = foreground;
    }
  }
  void SetCheck(int id, bool checked) override {
    FakeControl* c = Find(id);
    if (!c || c->kind != FakeControl::Radio) return;
    // The dialog's radios are one group.
    if (checked)
      for (auto& [other, control] : controls)
        if (control.kind == FakeControl::Radio) control.checked = false;
    c->checked = checked;
  }
  bool IsChecked(int id) const override { return Find(id) && Find(id)->checked; }
  void SetProgress(int id, int position) override {
    FakeControl* c = Find(id);
    if (c && c->kind == FakeControl::Progress) c->position = position < 0 ? 0 : position > 100 ? 100 : position;
  }
  int ProgressPosition(int id) const override { return Find(id) ? Find(id)->position : 0; }
  void SetImages(int id, const char* normalName, const char* hoverName) override {
    FakeControl* c = Find(id);
    if (!c || c->kind != FakeControl::Button) return;
    c->normalImage = normalName;
    if (hoverName) c->hoverImage = hoverName;
  }

  void AllowFocus(int id, bool allow) override {
    if (FakeControl* c = Find(id)) c->focusAllowed = allow;
  }
  bool CanFocus(int id) const override {
    const FakeControl* c = Find(id);
    return c && c->visible && c->enabled && c->focusAllowed;
  }
  bool TakeFocus(int id) override {
    if (!CanFocus(id)) return false;
    focus = id;
    return true;
  }
  int FocusedId() const override { return focus; }

  void Invalidate() override { ++invalidations; }
  void InvalidateRect(const CRect&) override { ++invalidations; }
  void UpdateWindow() override { ++updates; }
  void SetWindowText(const std::string& text) override { windowText = text; }
  int WrappedTextHeight(const std::string& text, const LogFont&, int) const override {
    if (text.empty()) return 0;
    int lines = 1;
    for (char ch : text) lines += ch == '\n';
    return lines * kLineHeight;
  }
};
