// What the wizard asks of the window manager: a taskbar entry for its frameless window
// and the caption drag of a window that has no caption.
#pragma once

class Fl_Window;

// FLTK marks a frameless window skip-taskbar; the wizard must still appear in the taskbar.
// Call right after show() (the property is rewritten before the window manager reads it,
// when it is quick enough) and again once the window is mapped (a window manager that
// already read the property gets the state change request).
void ShowInTaskbar(Fl_Window* window);

// Sets both parts of the window's WM_CLASS to name, so a desktop entry's StartupWMClass
// matches it exactly (FLTK's own xclass() capitalises the class part). Call right after
// show(), before the first flush.
void SetWindowClass(Fl_Window* window, const char* name);

// True when a live window manager advertises _NET_WM_MOVERESIZE in the root's
// _NET_SUPPORTED (a property left behind by a window manager that has exited is ignored).
bool WindowManagerCanMove();

// Hands a drag that started at the root position (xRoot, yRoot) with the left button to
// the window manager: ungrabs the pointer and sends _NET_WM_MOVERESIZE. False when no
// window manager can move windows; the caller then follows the drag itself.
bool BeginWindowManagerMove(Fl_Window* window, int xRoot, int yRoot);

// Brings the shown window to the front as a second start of the wizard asks: maps it again
// when it is iconified, raises it and gives it the focus (through the window manager's
// _NET_ACTIVE_WINDOW when one runs, as a pager asks, so focus-stealing prevention lets the
// request through: the customer asked for the window by starting the launcher again).
void BringWindowToFront(Fl_Window* window);

// Whether the window's _NET_WM_STATE currently lists _NET_WM_STATE_SKIP_TASKBAR
// (display: an X Display*, or null for FLTK's connection).
bool HasSkipTaskbarState(void* display, unsigned long window);
