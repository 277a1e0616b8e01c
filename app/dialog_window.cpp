#include "app/dialog_window.h"

#include <FL/Fl.H>

#include "app/launcher2_dlg.h"
#include "platform/window_manager.h"

DialogWindow::DialogWindow(CLauncher2Dlg* dialog, int w, int h) : Fl_Double_Window(w, h), dialog_(dialog) {
  border(0);
  box(FL_NO_BOX);  // the paint handler draws the whole face
  callback(CloseCallback, this);
  end();
}

DialogWindow::~DialogWindow() {
  Fl::remove_timeout(RepaintNow, this);
  Fl::remove_timeout(AfterFirstPaint, this);
}

void DialogWindow::ScheduleRepaint() {
  if (!Fl::has_timeout(RepaintNow, this)) Fl::add_timeout(0.0, RepaintNow, this);
}

void DialogWindow::RepaintNow(void* data) { static_cast<DialogWindow*>(data)->redraw(); }

void DialogWindow::draw() {
  // A damage limited to the children leaves the face alone; anything else (exposure, a
  // region damaged under a transparent button) repaints the face in the clip first.
  if (damage() & ~FL_DAMAGE_CHILD) dialog_->OnPaint();
  draw_children();
  dialog_->AccessibleWindowChanged();
  if (!painted_) {
    painted_ = true;
    Fl::add_timeout(0.0, AfterFirstPaint, this);
  }
}

void DialogWindow::AfterFirstPaint(void* data) {
  // Set up once the customer sees the window: nothing can send the installer's messages
  // before the authentication step has run, and no request goes out before a click; the
  // accessibility bus (a module to load, a question to the session bus) likewise.
  CLauncher2Dlg* dialog = static_cast<DialogWindow*>(data)->dialog_;
  dialog->StartAccessibleWindow();
  dialog->AfterFirstPaint();
}

int DialogWindow::handle(int event) {
  switch (event) {
    case FL_PUSH:
      // A press that a child takes never drags the window.
      if (Fl_Double_Window::handle(event)) return 1;
      if (Fl::event_button() == FL_LEFT_MOUSE) dialog_->OnLButtonDown(Fl::event_x_root(), Fl::event_y_root());
      return 1;
    case FL_DRAG:
      dialog_->OnMouseDrag(Fl::event_x_root(), Fl::event_y_root());
      return 1;
    case FL_RELEASE:
      dialog_->OnLButtonUp();
      return 1;
    case FL_MOVE: {
      int r = Fl_Double_Window::handle(event);
      dialog_->OnMouseMove(Fl::event_x_root(), Fl::event_y_root(), (Fl::event_state() & FL_BUTTON1) != 0);
      return r;
    }
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
      int key = Fl::event_key();
      // The dialog's own reading order, not the order the controls were created in.
      if (key == FL_Tab && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
        dialog_->MoveFocus(!(Fl::event_state() & FL_SHIFT));
        return 1;
      }
      if (Fl_Double_Window::handle(event)) return 1;
      if (key == FL_Enter || key == FL_KP_Enter) {
        dialog_->OnOK();
        return 1;
      }
      if (key == FL_Escape) {
        dialog_->OnCancel();
        return 1;
      }
      return 0;
    }
    case FL_SHOW: {
      int r = Fl_Double_Window::handle(event);
      // Also sent when the window has been mapped, by then under the window manager's
      // care: the moment a state change request reaches it.
      if (shown()) ShowInTaskbar(this);
      return r;
    }
    default:
      return Fl_Double_Window::handle(event);
  }
}

void DialogWindow::CloseCallback(Fl_Widget*, void* data) {
  auto* window = static_cast<DialogWindow*>(data);
  // Escape reaches the window callback only when no handler took it; handle() already
  // turned Escape into OnCancel, so what arrives here is the close request.
  window->dialog_->OnClose();
}
