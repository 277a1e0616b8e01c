// A radio button drawn over the dialog's face: it has no background of its own, so every
// change repaints the face under it first.
#pragma once

#include <FL/Fl_Round_Button.H>

class TransparentRadio : public Fl_Round_Button {
 public:
  TransparentRadio(int x, int y, int w, int h);
  void Invalidate();

 protected:
  int handle(int event) override;
};
