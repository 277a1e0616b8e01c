// The system's own message boxes. Texts are Windows-1252, widened for the W calls whatever
// the system's code page.
#include "platform/message_box.h"

#include <windows.h>

#include <string>

#include "platform/text_codec.h"
#include "platform/win32/wide_text.h"

#undef MessageBox  // the system macro would rename our function

namespace {

std::wstring Widened(const char* cp1252) { return ToWide(Cp1252ToUtf8(cp1252 ? cp1252 : "")); }

// The labels the question's buttons get as its box is made (the system would write Yes
// and No in the language of Windows).
HHOOK g_labelHook = nullptr;
std::string g_yesLabel, g_noLabel;

LRESULT CALLBACK LabelButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    if (!g_yesLabel.empty()) SetDlgItemTextW(box, IDYES, Widened(g_yesLabel.c_str()).c_str());
    if (!g_noLabel.empty()) SetDlgItemTextW(box, IDNO, Widened(g_noLabel.c_str()).c_str());
    // Once: a box the answer opens later keeps the system's labels.
    UnhookWindowsHookEx(g_labelHook);
    g_labelHook = nullptr;
    return 0;
  }
  return CallNextHookEx(g_labelHook, code, wParam, lParam);
}

}  // namespace

// The system's message boxes follow the system's own scale.
void SetMessageBoxScale(int) {}

void MessageBox(const char* title, const char* text) {
  MessageBoxW(nullptr, Widened(text).c_str(), Widened(title).c_str(), MB_OK | MB_TASKMODAL);
}

// No is the default and Escape answers no.
bool AskYesNo(const char* title, const char* text, const char* yesLabel, const char* noLabel) {
  g_yesLabel = yesLabel ? yesLabel : "";
  g_noLabel = noLabel ? noLabel : "";
  if (!g_labelHook) g_labelHook = SetWindowsHookExW(WH_CBT, LabelButtons, nullptr, GetCurrentThreadId());
  int answer = MessageBoxW(nullptr, Widened(text).c_str(), Widened(title).c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL);
  if (g_labelHook) {
    UnhookWindowsHookEx(g_labelHook);
    g_labelHook = nullptr;
  }
  return answer == IDYES;
}
