// The demo installer's window among the session's programs: never shown, marked so that
// named messages reach it. Through it the installer broadcasts its progress messages and
// hears the wizard's "PellanorReaderQuit". One form per window system: message_window_x11.cpp
// (an X client on $DISPLAY) and message_window_win32.cpp (a hidden top-level window).
#pragma once

#include <string>

class MessageWindow {
 public:
  MessageWindow() = default;
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Makes the window and starts listening for "PellanorReaderQuit". False, with *ending set
  // to the report's word for it ("no-display": X could not be reached) and a line on
  // stderr, when there is no window.
  bool Open(std::string* ending);

  // Sends one named message to every marked window, this one included.
  void Broadcast(const char* name, long p1, long p2);

  // Waits up to ms (0: only looks) for "PellanorReaderQuit"; true when it came. Whatever
  // else arrives meanwhile is taken off the queue and handled as the window system wants.
  bool QuitArrives(long ms);

 private:
  void* display_ = nullptr;   // X: the Display*; unused on Windows
  unsigned long window_ = 0;  // X: the window id; Windows: the HWND
};
