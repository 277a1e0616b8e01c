// An image button of the skin: normal, disabled, hover and pressed pictures, drawn over
// the dialog's face without erasing, and every mouse event handed to one callback. A
// press counts as a click only when the button is released over itself; a button that
// has the keyboard focus shows a dotted mark and is pressed by Space or Enter.
#pragma once

#include <FL/Fl_Widget.H>

#include <memory>

#include "app/skin_button_event.h"
#include "app/skin_image.h"

class Fl_Group;

class SkinButton : public Fl_Widget {
 public:
  SkinButton(int x, int y, int w, int h, int id);
  ~SkinButton() override;

  int Id() const { return id_; }
  void SetCallback(OnSkinButtonEvent function, void* context, int value);

  // The image the next draw shows: disabled, then pressed, then hover, each falling back
  // to the normal image; null when nothing is drawn.
  const SkinImage* ChosenImage() const;
  bool Hover() const { return hover_; }

  // Owned images (base name + "_ON", "_OF", "_OV", "_CL"); the dialog replaces them directly.
  std::unique_ptr<SkinImage> normalImage;
  std::unique_ptr<SkinImage> disabledImage;
  std::unique_ptr<SkinImage> hoverImage;
  std::unique_ptr<SkinImage> pressedImage;

  // Repaints the face under the button and then the button: its images have transparent
  // parts, and redrawing the button alone would blend them over their previous picture.
  void Invalidate();

  // Buttons take the keyboard focus only from the dialog's own Tab order, never from the
  // toolkit's navigation (which would put it on the first button at start-up).
  void AllowKeyboardFocus(bool allow);
  bool TakeKeyboardFocus();
  bool HasFocusMark() const;
  // A click on the button without the mouse (from the accessibility bus): the callbacks
  // of a press released over it.
  int Press() { return PressFromKeyboard(); }

 protected:
  void draw() override;
  int handle(int event) override;

 private:
  void SetHover();
  void ClearHover();
  int Notify(SkinButtonEvent kind, int x, int y);
  int PressFromKeyboard();

  int id_;
  bool pushed_ = false;
  bool hover_ = false;
  bool focusable_ = false;
  bool focusRequested_ = false;
  OnSkinButtonEvent eventCallback_ = nullptr;
  void* callbackContext_ = nullptr;
  int callbackValue_ = 0;
};

// Loads the four images of base name; without the "_ON" image nothing is created and the
// result is null. Otherwise the button is added to parent at (x, y) with the normal
// image's size, visible.
SkinButton* CreateSkinButton(Fl_Group* parent, const char* baseName, int id, int x, int y);
