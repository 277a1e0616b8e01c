// Named messages between programs on one X display.
//
// A message name is interned as an X atom, so the same name gives the same identifier in
// every client of the display. A message is a ClientMessage event, format 32, whose type is
// that atom, with the first parameter in data.l[0] and the second in data.l[1]. Parameters
// travel as 32-bit values: a receiver gets them back sign-extended into a long.
//
// Only top-level windows marked with the property _PELLANOR_MESSAGES receive a broadcast.
// FLTK closes a window on any client message whose first parameter happens to equal the
// WM_DELETE_WINDOW atom, so a broadcast to every window could close other programs; for
// the same reason the FLTK hook below consumes our messages before FLTK sees them.
//
// X types stay out of this header so callers need no X11 header: a display is passed as
// the Display* it is, a window as its X id, an event as a pointer to the XEvent.
#pragma once

#include <functional>
#include <vector>

class Fl_Window;

// Name of the window property that marks a window as a receiver.
extern const char kNamedMessageMark[];  // "_PELLANOR_MESSAGES"

// Interns the name and remembers it as one of this process's messages (see ReadNamedMessage).
// Returns the message identifier (the atom), 0 without a display or name.
unsigned long RegisterNamedMessage(void* display, const char* name);

// Marks a window so broadcasts reach it. Mark the top-level window; under a reparenting
// window manager the broadcast looks below the frame for it.
void MarkWindowForMessages(void* display, unsigned long window);

// The windows a broadcast reaches now: mapped top-level windows carrying the mark, or the
// marked client windows (up to two levels below a top-level frame). With hiddenToo, also
// the unmapped ones (an iconified window is unmapped, with its frame).
std::vector<unsigned long> FindMessageWindows(void* display, bool hiddenToo = false);

// Registers the name and sends the message to every window FindMessageWindows lists.
// Returns the message identifier (0 on failure); *reached, when given, counts the windows.
// (On Windows the broadcast reaches hidden windows either way.)
unsigned long BroadcastNamedMessage(void* display, const char* name, long p1, long p2,
                                    int* reached = nullptr, bool hiddenToo = false);

struct NamedMessage {
  const char* name = nullptr;  // the registered name (stays valid for the process)
  unsigned long id = 0;        // its atom
  long p1 = 0;
  long p2 = 0;
};

// True when the XEvent is a format-32 ClientMessage whose type is a name registered in this
// process on the event's display; fills *message (when given).
bool ReadNamedMessage(const void* xevent, NamedMessage* message);

// The same operations on FLTK's display connection (opened when not open yet).
unsigned long RegisterNamedMessage(const char* name);
void MarkWindowForMessages(Fl_Window* window);  // the window must be shown
unsigned long BroadcastNamedMessage(const char* name, long p1, long p2);

// Hooks FLTK's system event handler: every ClientMessage of a registered name is handed to
// the handler (name, first, second parameter) and consumed, whatever the handler returns,
// so FLTK never sees it. Other events go on to FLTK. Installing again replaces the handler;
// an empty handler removes the hook.
using NamedMessageHandler = std::function<bool(const char* name, long p1, long p2)>;
void InstallNamedMessageHandler(NamedMessageHandler handler);
