// What an image button of the skin tells its owner: the event kinds, the key and button
// state, and the callback that receives them. Shared by every implementation of the
// buttons, so the dialog's handlers are written once.
#pragma once

class SkinButton;

enum SkinButtonEvent { MouseMove = 0, LeftDown = 1, LeftUp = 2, RightDown = 3, RightUp = 4, MouseLeave = 5 };

// Key and button state handed to the callback, in the window system's mouse-flag values
// (its own on Windows).
#ifndef MK_LBUTTON
enum : unsigned {
  MK_LBUTTON = 0x0001,
  MK_RBUTTON = 0x0002,
  MK_SHIFT = 0x0004,
  MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
};
#endif

// For MouseMove, x and y are screen coordinates; for the press and release events they
// are relative to the button; for MouseLeave both are 0. The result is not used.
using OnSkinButtonEvent = int (*)(void* context, int value, SkinButtonEvent kind, SkinButton* button,
                                  unsigned flags, int x, int y);
