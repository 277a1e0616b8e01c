// The C interface between the launcher and its accessibility module
// (pellanor-accessibility.so beside the program, built from platform/atk/): the module holds
// ATK, the AT-SPI bridge and GLib, which the launcher loads only when an accessibility bus
// may run. Plain C types only, so the two sides share no C++ object across the boundary.
#pragma once

extern "C" {

// One control or painted text (see AccessibleItem); the strings are UTF-8 and live for the
// call only.
struct PlnAccessibleItem {
  int id;
  int role;  // an AccessibleRole
  const char* name;
  const char* text;
  int labelled_by;
  int focused, enabled, checked;
  int x, y, width, height;
  double value, minimum, maximum;
};

// What the module may call in the launcher: the screen reader's requests, and the event
// loop's descriptors and time-outs (the module runs GLib's main context on them).
struct PlnAccessibilityHost {
  void* context;
  void (*set_text)(void* context, int id, const char* utf8);
  void (*activate)(void* context, int id);
  void (*focus)(void* context, int id);
  void (*add_fd)(int fd, void (*callback)(int fd, void* data), void* data);
  void (*remove_fd)(int fd);
  void (*add_timeout)(double seconds, void (*callback)(void* data), void* data);
  void (*remove_timeout)(void (*callback)(void* data), void* data);
  int bus_on_root;  // the X root window names the accessibility bus
};

struct PlnAccessibilityModule {
  // 1 once published, 0 (silently) when no accessibility bus runs. The host is copied.
  int (*start)(const char* application_name, const PlnAccessibilityHost* host);
  void (*publish)(const char* title, int x, int y, int width, int height, const PlnAccessibleItem* items,
                  int count);
  void (*stop)(void);
};

#define PLN_ACCESSIBILITY_MODULE_FILE "pellanor-accessibility.so"
#define PLN_ACCESSIBILITY_MODULE_ENTRY "pln_accessibility_module"
#define PLN_ACCESSIBILITY_INTERFACE 1
// The module's one exported function: its table for that interface version, or null.
typedef const PlnAccessibilityModule* (*PlnAccessibilityModuleEntry)(int interface_version);
}
