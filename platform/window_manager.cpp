#include "platform/window_manager.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

constexpr long kNetWmStateRemove = 0;
constexpr long kMoveResizeMove = 8;
constexpr long kSourceApplication = 1;
constexpr long kSourcePager = 2;

// A missing property, or one of another type, gives an empty list. Format 32 data arrives from
// Xlib as an array of longs even where long has 64 bits, so it can be read as Atoms directly.
std::vector<Atom> AtomList(Display* d, Window w, Atom property) {
  std::vector<Atom> out;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    out.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  return out;
}

Window WindowProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window result = None;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    result = *reinterpret_cast<const Window*>(data);
  if (data) XFree(data);
  return result;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The supporting-WM check window names itself when a window manager is alive; reading it
// on a vanished window raises BadWindow, which is swallowed here.
bool WindowManagerAlive(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Window child = WindowProperty(d, DefaultRootWindow(d), check);
  if (child == None) return false;
  // Errors from earlier requests must reach the previous handler, so they are drained before the
  // swap. The handler is process-wide, hence the second sync before it is put back.
  XSync(d, False);
  auto previous = XSetErrorHandler(IgnoreXError);
  Window self = WindowProperty(d, child, check);
  XSync(d, False);
  XSetErrorHandler(previous);
  // A leftover root property naming a destroyed window gives None here, which differs from child,
  // so the answer is false.
  return self == child;
}

}  // namespace

void ShowInTaskbar(Fl_Window* window) {
  if (!window || !fl_display || !window->shown()) return;
  Display* d = fl_display;
  Window xid = fl_xid(window);
  Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  Atom skip = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
  std::vector<Atom> atoms = AtomList(d, xid, state);
  std::vector<Atom> kept;
  for (Atom a : atoms)
    if (a != skip) kept.push_back(a);
  // Before the window manager reads the property (the map request is not flushed yet)
  // rewriting it is enough; a window manager already managing the window needs the
  // client message as well.
  if (kept.size() != atoms.size()) {
    if (kept.empty()) XDeleteProperty(d, xid, state);
    else XChangeProperty(d, xid, state, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
  }
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = state;
  e.xclient.format = 32;
  e.xclient.data.l[0] = kNetWmStateRemove;
  e.xclient.data.l[1] = static_cast<long>(skip);
  // The source goes in slot 3 for this message, but in slot 4 for the move request. Slot 2, a
  // second state to change, stays zero.
  e.xclient.data.l[3] = kSourceApplication;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool WindowManagerCanMove() {
  if (!fl_display) return false;
  Display* d = fl_display;
  if (!WindowManagerAlive(d)) return false;
  Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  Atom moveResize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  for (Atom a : AtomList(d, DefaultRootWindow(d), supported))
    if (a == moveResize) return true;
  return false;
}

bool BeginWindowManagerMove(Fl_Window* window, int xRoot, int yRoot) {
  // WindowManagerCanMove also rules out a null fl_display. On false the pointer grab is untouched,
  // so the caller can still move the window itself.
  if (!window || !window->shown() || !WindowManagerCanMove()) return false;
  Display* d = fl_display;
  // The press gave us an implicit pointer grab; the window manager cannot take the
  // pointer for the move while we hold it.
  XUngrabPointer(d, CurrentTime);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = fl_xid(window);
  e.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = xRoot;
  e.xclient.data.l[1] = yRoot;
  e.xclient.data.l[2] = kMoveResizeMove;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = kSourceApplication;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // Sends the ungrab and the request now, while the button is still down, instead of leaving them
  // in Xlib's buffer.
  XFlush(d);
  return true;
}

void BringWindowToFront(Fl_Window* window) {
  if (!window || !fl_display || !window->shown()) return;
  Display* d = fl_display;
  // FLTK maps an iconified window again (and raises it) when it is shown once more.
  window->show();
  Window xid = fl_xid(window);
  if (WindowManagerAlive(d)) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = kSourcePager;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(d, xid);
    XWindowAttributes a;
    // Focus only a viewable window: anything else is an X error.
    if (XGetWindowAttributes(d, xid, &a) && a.map_state == IsViewable) XSetInputFocus(d, xid, RevertToParent, CurrentTime);
  }
  XFlush(d);
}

bool HasSkipTaskbarState(void* display, unsigned long window) {
  // A null display means FLTK's own connection.
  Display* d = display ? static_cast<Display*>(display) : fl_display;
  if (!d || !window) return false;
  Atom skip = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
  for (Atom a : AtomList(d, window, XInternAtom(d, "_NET_WM_STATE", False)))
    if (a == skip) return true;
  return false;
}

void SetWindowClass(Fl_Window* window, const char* name) {
  if (!window || !fl_xid(window)) return;
  XClassHint hint;
  hint.res_name = const_cast<char*>(name);
  hint.res_class = const_cast<char*>(name);
  XSetClassHint(fl_display, fl_xid(window), &hint);
}
