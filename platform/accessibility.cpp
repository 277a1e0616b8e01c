// The launcher's side of the accessibility bus: ATK, the AT-SPI bridge and GLib (a dozen
// libraries) live in a module beside the program, loaded only when a bus may run — the X
// root window names one, or a session bus is known; the module then asks precisely. With no
// bus nothing is loaded and nothing waited for.
#include "platform/accessibility.h"
#include "platform/accessibility_module.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/user_folders.h"

namespace {

// The launcher's single record of the module. The actions stay on this side of the C interface,
// and the callbacks below look them up at the moment of each call, so replacing them here takes
// effect without telling the module.
struct Loader {
  const PlnAccessibilityModule* module = nullptr;
  bool active = false;
  AccessibleActions actions;
};

Loader& L() {
  static Loader loader;
  return loader;
}

// The accessibility bus's launcher leaves its address on the root window.
bool BusOnRootWindow() {
  if (!fl_display) return false;
  // With True the atom is looked up but not created; None means that no client of this X server
  // has ever named it, so the property cannot exist.
  Atom property = XInternAtom(fl_display, "AT_SPI_BUS", True);
  if (property == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(fl_display, DefaultRootWindow(fl_display), property, 0, 1024, False,
                                        XA_STRING, &type, &format, &count, &after, &data) == Success &&
                     data && count > 0;
  // Xlib can hand back memory even for an empty property, so it is freed whether or not an address
  // was found.
  if (data) XFree(data);
  return found;
}

const PlnAccessibilityModule* LoadModule() {
  const std::string program = ModuleFileName(4096);
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return nullptr;
  // The name contains a slash, so dlopen opens exactly this file and does not search the library
  // path. RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  const std::string file = program.substr(0, slash + 1) + PLN_ACCESSIBILITY_MODULE_FILE;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto entry = reinterpret_cast<PlnAccessibilityModuleEntry>(dlsym(library, PLN_ACCESSIBILITY_MODULE_ENTRY));
  const PlnAccessibilityModule* module = entry ? entry(PLN_ACCESSIBILITY_INTERFACE) : nullptr;
  // Kept loaded once tried: GLib's types cannot be unregistered.
  return module;
}

void SetText(void*, int id, const char* utf8) {
  if (L().actions.setText) L().actions.setText(id, utf8 ? utf8 : "");
}
void Activate(void*, int id) {
  if (L().actions.activate) L().actions.activate(id);
}
void Focus(void*, int id) {
  if (L().actions.focus) L().actions.focus(id);
}
void AddFd(int fd, void (*callback)(int, void*), void* data) { Fl::add_fd(fd, FL_READ, callback, data); }
void RemoveFd(int fd) { Fl::remove_fd(fd); }
void AddTimeout(double seconds, void (*callback)(void*), void* data) { Fl::add_timeout(seconds, callback, data); }
void RemoveTimeout(void (*callback)(void*), void* data) { Fl::remove_timeout(callback, data); }

}  // namespace

bool StartAccessibility(const std::string& applicationName, AccessibleActions actions) {
  Loader& l = L();
  if (l.active) {
    l.actions = std::move(actions);
    return true;
  }
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return false;
  const bool onRoot = BusOnRootWindow();
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!onRoot && (!address || !*address)) return false;
  // Tried once per run: the static keeps a failed load as null too, so later calls return false
  // without touching the disk again.
  static const PlnAccessibilityModule* module = LoadModule();
  if (!module) return false;
  l.module = module;
  l.actions = std::move(actions);
  // A local table is enough because the module copies it in start. Its context stays null, as the
  // callbacks reach their data through L().
  PlnAccessibilityHost host{};
  host.set_text = SetText;
  host.activate = Activate;
  host.focus = Focus;
  host.add_fd = AddFd;
  host.remove_fd = RemoveFd;
  host.add_timeout = AddTimeout;
  host.remove_timeout = RemoveTimeout;
  host.bus_on_root = onRoot ? 1 : 0;
  l.active = module->start(applicationName.c_str(), &host) != 0;
  // A refused start drops the actions, so whatever the dialog captured in them is released.
  if (!l.active) l.actions = AccessibleActions();
  return l.active;
}

bool AccessibilityActive() { return L().active; }

void PublishAccessibleWindow(const std::string& title, int x, int y, int width, int height,
                             const std::vector<AccessibleItem>& items) {
  if (!L().active) return;
  // The plain items borrow the strings of the caller's items, which outlive the publish call; the
  // module makes its own copies.
  std::vector<PlnAccessibleItem> plain(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const AccessibleItem& from = items[i];
    plain[i] = PlnAccessibleItem{from.id, static_cast<int>(from.role), from.name.c_str(), from.text.c_str(),
                                 from.labelledBy, from.focused, from.enabled, from.checked, from.x, from.y,
                                 from.width, from.height, from.value, from.minimum, from.maximum};
  }
  L().module->publish(title.c_str(), x, y, width, height, plain.data(), static_cast<int>(plain.size()));
}

void StopAccessibility() {
  Loader& l = L();
  if (!l.active) return;
  // Cleared before the module stops, so a publish arriving during the shutdown returns at once.
  l.active = false;
  l.module->stop();
}
