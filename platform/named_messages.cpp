#include "platform/named_messages.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

const char kNamedMessageMark[] = "_PELLANOR_MESSAGES";

namespace {

// How far below a top-level frame a reparenting window manager puts the client window.
constexpr int kClientSearchDepth = 2;

// Names registered in this process, per display connection: the FLTK hook consumes exactly
// these. The strings live as long as the process, so NamedMessage::name stays valid.
std::map<std::pair<Display*, Atom>, std::unique_ptr<std::string>>& Registry() {
  static std::map<std::pair<Display*, Atom>, std::unique_ptr<std::string>> registry;
  return registry;
}

// A window can vanish between listing it and asking about it; Xlib's default handler would
// end the process on that BadWindow. Errors are swallowed while one of these lives.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    previous_ = XSetErrorHandler(&Ignore);
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  static int Ignore(Display*, XErrorEvent*) { return 0; }
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

bool IsMarked(Display* display, Window window, Atom mark) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, window, mark, 0, 0, False, AnyPropertyType, &type,
                                  &format, &count, &after, &data);
  if (data) XFree(data);
  return status == Success && type != None;
}

bool IsMapped(Display* display, Window window, bool viewable) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  return viewable ? attributes.map_state == IsViewable : attributes.map_state != IsUnmapped;
}

std::vector<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
    list.assign(children, children + count);
  if (children) XFree(children);
  return list;
}

// Looks for the marked client window below a top-level frame; a marked window ends the
// search of its own subtree.
void FindMarkedBelow(Display* display, Window window, Atom mark, int depth, bool hiddenToo,
                     std::vector<unsigned long>* found) {
  for (Window child : Children(display, window)) {
    if (!hiddenToo && !IsMapped(display, child, false)) continue;
    if (IsMarked(display, child, mark))
      found->push_back(child);
    else if (depth > 1)
      FindMarkedBelow(display, child, mark, depth - 1, hiddenToo, found);
  }
}

Display* FltkDisplay() {
  if (!fl_display) fl_open_display();
  return fl_display;
}

NamedMessageHandler& CurrentHandler() {
  static NamedMessageHandler handler;
  return handler;
}

int SystemHandler(void* event, void*) {
  NamedMessage message;
  if (!ReadNamedMessage(event, &message)) return 0;
  // Copy first: the handler may replace itself while it runs.
  NamedMessageHandler handler = CurrentHandler();
  if (handler) handler(message.name, message.p1, message.p2);
  return 1;
}

}  // namespace

unsigned long RegisterNamedMessage(void* display, const char* name) {
  Display* dpy = static_cast<Display*>(display);
  if (!dpy || !name || !*name) return 0;
  Atom atom = XInternAtom(dpy, name, False);
  if (atom == None) return 0;
  auto& entry = Registry()[{dpy, atom}];
  if (!entry) entry = std::make_unique<std::string>(name);
  return atom;
}

void MarkWindowForMessages(void* display, unsigned long window) {
  Display* dpy = static_cast<Display*>(display);
  if (!dpy || !window) return;
  Atom mark = XInternAtom(dpy, kNamedMessageMark, False);
  long one = 1;  // format-32 property data is passed as longs
  XChangeProperty(dpy, window, mark, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&one), 1);
  // A round trip, not a flush: once this returns, a broadcast from any other client finds
  // the window marked.
  XSync(dpy, False);
}

std::vector<unsigned long> FindMessageWindows(void* display, bool hiddenToo) {
  Display* dpy = static_cast<Display*>(display);
  std::vector<unsigned long> found;
  if (!dpy) return found;
  // Without the atom nobody has ever marked a window on this display.
  Atom mark = XInternAtom(dpy, kNamedMessageMark, True);
  if (mark == None) return found;
  XErrorTrap trap(dpy);
  for (Window top : Children(dpy, DefaultRootWindow(dpy))) {
    if (!hiddenToo && !IsMapped(dpy, top, true)) continue;
    if (IsMarked(dpy, top, mark))
      found.push_back(top);
    else
      FindMarkedBelow(dpy, top, mark, kClientSearchDepth, hiddenToo, &found);
  }
  return found;
}

unsigned long BroadcastNamedMessage(void* display, const char* name, long p1, long p2,
                                    int* reached, bool hiddenToo) {
  if (reached) *reached = 0;
  Display* dpy = static_cast<Display*>(display);
  unsigned long atom = RegisterNamedMessage(dpy, name);
  if (!atom) return 0;
  std::vector<unsigned long> windows = FindMessageWindows(dpy, hiddenToo);
  XErrorTrap trap(dpy);
  for (unsigned long window : windows) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy;
    event.xclient.window = window;
    event.xclient.message_type = atom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = p1;
    event.xclient.data.l[1] = p2;
    // An empty event mask delivers the event to the client that created the window.
    if (XSendEvent(dpy, window, False, NoEventMask, &event) && reached) ++*reached;
  }
  // The messages are queued at every receiver when this returns, ahead of anything the
  // sender does next (a report it writes, input another client then sends).
  XSync(dpy, False);
  return atom;
}

bool ReadNamedMessage(const void* xevent, NamedMessage* message) {
  const XEvent* event = static_cast<const XEvent*>(xevent);
  if (!event || event->type != ClientMessage || event->xclient.format != 32) return false;
  auto& registry = Registry();
  auto it = registry.find({event->xclient.display, event->xclient.message_type});
  if (it == registry.end()) return false;
  if (message) {
    message->name = it->second->c_str();
    message->id = event->xclient.message_type;
    message->p1 = event->xclient.data.l[0];
    message->p2 = event->xclient.data.l[1];
  }
  return true;
}

unsigned long RegisterNamedMessage(const char* name) {
  return RegisterNamedMessage(FltkDisplay(), name);
}

void MarkWindowForMessages(Fl_Window* window) {
  if (!window || !window->shown()) return;
  MarkWindowForMessages(FltkDisplay(), fl_xid(window));
}

unsigned long BroadcastNamedMessage(const char* name, long p1, long p2) {
  return BroadcastNamedMessage(FltkDisplay(), name, p1, p2);
}

void InstallNamedMessageHandler(NamedMessageHandler handler) {
  static bool hooked = false;
  CurrentHandler() = std::move(handler);
  if (CurrentHandler() && !hooked) {
    Fl::add_system_handler(&SystemHandler, nullptr);
    hooked = true;
  } else if (!CurrentHandler() && hooked) {
    Fl::remove_system_handler(&SystemHandler);
    hooked = false;
  }
}
