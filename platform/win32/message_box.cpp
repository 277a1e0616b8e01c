// The system's own message boxes. Texts are Windows-1252, the code page of the A calls.
#include "platform/message_box.h"

#include <windows.h>

#undef MessageBox  // the system macro would rename our function

void MessageBox(const char* title, const char* text) {
  MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_OK | MB_TASKMODAL);
}

// MessageBoxA has no custom button labels; the design's questions are yes/no ones, so the
// system's Yes and No stand for them. No is the default and Escape answers no.
bool AskYesNo(const char* title, const char* text, const char* /*yesLabel*/, const char* /*noLabel*/) {
  return MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}
