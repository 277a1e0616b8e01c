#include "app/transparent_radio.h"

#include <FL/Fl_Window.H>

TransparentRadio::TransparentRadio(int x, int y, int w, int h) : Fl_Round_Button(x, y, w, h) {
  type(FL_RADIO_BUTTON);
  box(FL_NO_BOX);
  down_box(FL_ROUND_DOWN_BOX);
}

void TransparentRadio::Invalidate() {
  Fl_Window* w = window();
  if (w && w->shown()) w->damage(FL_DAMAGE_ALL, x(), y(), this->w(), this->h());
}

int TransparentRadio::handle(int event) {
  int r = Fl_Round_Button::handle(event);
  switch (event) {
    case FL_PUSH:
    case FL_DRAG:
    case FL_RELEASE:
    case FL_FOCUS:
    case FL_UNFOCUS:
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      // Whatever the button redrew of itself must go over a freshly painted face.
      // Every radio of the group may have changed.
      if (parent()) {
        for (int i = 0; i < parent()->children(); ++i)
          if (auto* radio = dynamic_cast<TransparentRadio*>(parent()->child(i))) radio->Invalidate();
      }
      break;
    default:
      break;
  }
  return r;
}
