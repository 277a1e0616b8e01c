// pellanor-fltk-floor: the least an FLTK program does to show a window of the wizard's
// size with a line of text, the yardstick the wizard's start-up is measured against.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>

int main(int argc, char** argv) {
  Fl_Double_Window window(683, 393, "floor");
  Fl_Box box(0, 0, 683, 393, "Pellanor");
  box.box(FL_FLAT_BOX);
  box.color(FL_WHITE);
  box.labelsize(14);
  window.end();
  window.show(argc, argv);
  return Fl::run();
}
