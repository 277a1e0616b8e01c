#include "app/skin_button.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <string>

#include "app/display_scale.h"

SkinButton::SkinButton(int x, int y, int w, int h, int id) : Fl_Widget(x, y, w, h), id_(id) {
  box(FL_NO_BOX);
  clear_visible_focus();
}

SkinButton::~SkinButton() = default;

void SkinButton::SetCallback(OnSkinButtonEvent function, void* context, int value) {
  eventCallback_ = function;
  callbackContext_ = context;
  callbackValue_ = value;
}

const SkinImage* SkinButton::ChosenImage() const {
  const SkinImage* chosen = normalImage.get();
  if (!active_r()) {
    if (disabledImage) chosen = disabledImage.get();
  } else if (hover_ && pushed_) {
    if (pressedImage) chosen = pressedImage.get();
  } else if (hover_) {
    if (hoverImage) chosen = hoverImage.get();
  }
  return chosen;
}

void SkinButton::AllowKeyboardFocus(bool allow) {
  focusable_ = allow;
  if (allow) set_visible_focus();
  else clear_visible_focus();
}

bool SkinButton::TakeKeyboardFocus() {
  if (!focusable_) return false;
  focusRequested_ = true;
  bool taken = take_focus() != 0;
  focusRequested_ = false;
  return taken;
}

bool SkinButton::HasFocusMark() const { return focusable_ && Fl::focus() == this && active_r() && visible_r(); }

void SkinButton::draw() {
  // No background: the dialog's face under the button was painted just before.
  const SkinImage* image = ChosenImage();
  if (image) image->Draw(x(), y());
  if (HasFocusMark()) {
    // Dotted, inside the picture (the End button's window may be wider than its picture).
    int w = image ? image->Width() : this->w();
    int h = image ? image->Height() : this->h();
    // The skin's orange shows on the dark and on the light pictures alike.
    const Scaler scale;
    const int inset = scale.Px(4);
    fl_color(fl_rgb_color(0xF0, 0x8C, 0x28));
    fl_line_style(FL_DOT, scale.Px(2));
    fl_rect(x() + inset, y() + inset, w - 2 * inset, h - 2 * inset);
    fl_line_style(0);
  }
}

void SkinButton::Invalidate() {
  if (Fl_Window* w = window()) {
    if (w->shown()) w->damage(FL_DAMAGE_ALL, x(), y(), this->w(), this->h());
  }
}

void SkinButton::SetHover() {
  if (hover_) return;
  hover_ = true;
  Invalidate();
}

void SkinButton::ClearHover() {
  if (!hover_) return;
  hover_ = false;
  Invalidate();
}

namespace {

unsigned MouseFlags() {
  int state = Fl::event_state();
  unsigned flags = 0;
  if (state & FL_BUTTON1) flags |= MK_LBUTTON;
  if (state & FL_BUTTON2) flags |= MK_MBUTTON;
  if (state & FL_BUTTON3) flags |= MK_RBUTTON;
  if (state & FL_SHIFT) flags |= MK_SHIFT;
  if (state & FL_CTRL) flags |= MK_CONTROL;
  return flags;
}

}  // namespace

int SkinButton::Notify(SkinButtonEvent kind, int x, int y) {
  if (eventCallback_) eventCallback_(callbackContext_, callbackValue_, kind, this, MouseFlags(), x, y);
  return 1;
}

int SkinButton::PressFromKeyboard() {
  // The same callbacks as a click released over the button.
  Notify(LeftDown, 0, 0);
  Notify(LeftUp, 0, 0);
  return 1;
}

int SkinButton::handle(int event) {
  switch (event) {
    case FL_FOCUS:
      if (!focusRequested_) return 0;
      Invalidate();
      return 1;
    case FL_KEYBOARD: {
      int key = Fl::event_key();
      if (Fl::focus() != this || !active_r()) return 0;
      if (key == ' ' || key == FL_Enter || key == FL_KP_Enter) return PressFromKeyboard();
      return 0;
    }
    case FL_ENTER:
      // Must answer 1, or FLTK never sends the leave event.
      SetHover();
      Notify(MouseMove, Fl::event_x_root(), Fl::event_y_root());
      return 1;
    case FL_MOVE:
      SetHover();
      return Notify(MouseMove, Fl::event_x_root(), Fl::event_y_root());
    case FL_DRAG:
      // While a button is held the pointer belongs to it: the hover state follows
      // whether the pointer is still over the button.
      if (Fl::event_inside(this)) SetHover();
      else ClearHover();
      return Notify(MouseMove, Fl::event_x_root(), Fl::event_y_root());
    case FL_LEAVE:
      ClearHover();
      return Notify(MouseLeave, 0, 0);
    case FL_PUSH: {
      // A double click arrives as a second press and is handled like one.
      bool right = Fl::event_button() == FL_RIGHT_MOUSE;
      if (!right) {
        pushed_ = true;
        Invalidate();
      }
      return Notify(right ? RightDown : LeftDown, Fl::event_x() - x(), Fl::event_y() - y());
    }
    case FL_RELEASE: {
      bool right = Fl::event_button() == FL_RIGHT_MOUSE;
      bool wasPushed = pushed_;
      if (!right && pushed_) {
        pushed_ = false;
        Invalidate();
      }
      // A press taken back by moving off the button before letting go clicks nothing.
      if (!right && (!wasPushed || !Fl::event_inside(this))) return 1;
      return Notify(right ? RightUp : LeftUp, Fl::event_x() - x(), Fl::event_y() - y());
    }
    case FL_UNFOCUS:
      pushed_ = false;
      ClearHover();
      Invalidate();  // the focus mark goes
      return 1;
    case FL_HIDE:
    case FL_DEACTIVATE:
      pushed_ = false;
      ClearHover();
      Fl_Widget::handle(event);
      return 0;
    case FL_ACTIVATE:
    case FL_SHOW:
      Invalidate();
      return Fl_Widget::handle(event);
    default:
      return Fl_Widget::handle(event);
  }
}

SkinButton* CreateSkinButton(Fl_Group* parent, const char* baseName, int id, int x, int y) {
  if (!parent || !baseName) return nullptr;
  std::string base = baseName;
  std::unique_ptr<SkinImage> normal = LoadSkinImage((base + "_ON").c_str());
  if (!normal) return nullptr;
  auto* button = new SkinButton(x, y, normal->Width(), normal->Height(), id);
  button->normalImage = std::move(normal);
  button->disabledImage = LoadSkinImage((base + "_OF").c_str());
  button->hoverImage = LoadSkinImage((base + "_OV").c_str());
  button->pressedImage = LoadSkinImage((base + "_CL").c_str());
  parent->add(button);
  return button;
}
