// The FLTK window under the dialog: double-buffered and frameless. It hands painting,
// presses on the face, Enter, Escape, Tab and the close request to the dialog.
#pragma once

#include <FL/Fl_Double_Window.H>

class CLauncher2Dlg;

class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(CLauncher2Dlg* dialog, int w, int h);
  ~DialogWindow() override;

  // A full repaint once the current one is over (a change made while painting).
  void ScheduleRepaint();
  bool Painted() const { return painted_; }

 protected:
  void draw() override;
  int handle(int event) override;

 private:
  static void CloseCallback(Fl_Widget* widget, void* data);
  static void RepaintNow(void* data);
  static void AfterFirstPaint(void* data);
  bool painted_ = false;
  CLauncher2Dlg* dialog_;
};
