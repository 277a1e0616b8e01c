// The dialog's controls on Win32, placed in design pixels at the display scale: EDIT fields (the password one masked, the code field
// with colours of its own), automatic radio buttons, a smooth PROGRESS bar and owner-drawn
// image buttons with hover, all children of the dialog window. The dialog window hands
// the messages its children send it (drawing, colours, commands) to HandleMessage.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/dialog_controls.h"
#include "app/win32/skin_bitmap.h"

class Win32Controls : public DialogControls {
 public:
  // paintFace repaints the dialog's face in a rectangle of a child's device context (its
  // own coordinates), so transparent parts of a button show the face under it.
  Win32Controls(HWND dialog, HFONT font, std::function<void(HDC, const RECT&, HWND)> paintFace);
  ~Win32Controls() override;
  Win32Controls(const Win32Controls&) = delete;
  Win32Controls& operator=(const Win32Controls&) = delete;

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
  // The image buttons take their caption as window text (their accessible name; they draw
  // it themselves from the picture); each painted text is a STATIC control of no size at
  // its place, named by the text; everything in reading order in the children's order.
  void DescribeForReaders(const std::vector<AccessibleItem>& items) override;
  // The STATIC control that reads a painted text out (null when there is none).
  HWND ReaderText(int itemId) const;
  // Everything again at the process's new display scale: places, sizes, pictures and the
  // font (the window's, which it owns).
  void Rescale(HFONT font);

  // WM_DRAWITEM, WM_CTLCOLOREDIT/STATIC/BTN and WM_COMMAND of the children; true when the
  // message was one of theirs (result then holds the answer).
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  HWND Handle(int id) const;
  // The picture a button shows now: disabled, then pressed, then hover, each falling back
  // to the normal one; null when it has none.
  const SkinBitmap* ChosenImage(int id) const;
  bool Hover(int id) const;
  // The page button has the keyboard focus and shows its mark.
  bool HasFocusMark(int id) const;
  // Called first when the controls go, so the window stops handing them messages.
  std::function<void()> onGone;

 private:
  // A picture decoded when first shown: a button's other looks wait for the first hover,
  // press or disabling, so the first paint decodes only what it shows.
  struct LazyBitmap {
    std::string name;
    mutable std::unique_ptr<SkinBitmap> bitmap;
    mutable bool loaded = false;
    void Set(std::string resourceName) {
      name = std::move(resourceName);
      bitmap.reset();
      loaded = false;
    }
    const SkinBitmap* Get() const {
      if (!loaded) bitmap = LoadSkinBitmap(name.c_str());
      loaded = true;
      return bitmap.get();
    }
  };
  struct Button {
    std::unique_ptr<SkinBitmap> normal;
    std::string normalName;
    LazyBitmap disabled, hover, pressed;
    bool hover_ = false;
    bool pressed_ = false;
    bool focusAllowed = false;
    OnSkinButtonEvent callback = nullptr;
    void* context = nullptr;
    int value = 0;
  };
  struct Colors {
    COLORREF background, foreground;
    HBRUSH brush;
  };
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
  // Every child: Enter, Escape and Tab go to the dialog; a page button takes Enter and Space.
  static LRESULT CALLBACK KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR self);
  LRESULT OnButtonMessage(HWND hwnd, int id, UINT message, WPARAM wParam, LPARAM lParam);
  void SetHover(int id, bool hover);
  HWND Make(int id, const wchar_t* cls, DWORD style, const CRect& rect, const std::wstring& text = L"");

  HWND dialog_;
  HFONT font_;
  std::function<void(HDC, const RECT&, HWND)> paintFace_;
  std::map<int, HWND> handles_;
  std::map<int, CRect> design_;  // each control's design rectangle, by id
  std::map<int, HWND> readerTexts_;  // by item id
  std::map<int, Button> buttons_;
  std::map<int, Colors> colors_;
  std::function<void(int)> onCommand_;
  std::string windowText_;
};

// Windows-1252 text as the window system's wide text.
std::wstring Wide(const std::string& text);
// The font a body font description stands for (the caller deletes it).
HFONT CreateBodyFont(const LogFont& font);
