// Named messages between programs on Windows: RegisterWindowMessage gives the same id for
// a name in every process of the session, and PostMessage(HWND_BROADCAST) hands it to every
// top-level window. Other programs ignore a registered id they never asked for, so the
// broadcast needs no filter; the mark says who listens (FindMessageWindows), and which of a
// receiver's copies of a broadcast its handler takes.
// The display arguments of the shared interface have no meaning here and are ignored; a
// window id is the HWND.
#include "platform/named_messages.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

const char kNamedMessageMark[] = "_PELLANOR_MESSAGES";

namespace {

std::mutex g_mutex;
std::map<UINT, std::string>& Registered() {
  static std::map<UINT, std::string> names;
  return names;
}

NamedMessageHandler g_handler;
HHOOK g_hook = nullptr;

BOOL CALLBACK CollectMarked(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && GetPropA(window, kNamedMessageMark))
    reinterpret_cast<std::vector<unsigned long>*>(list)->push_back(
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  return TRUE;
}

// Every message taken from this thread's queue passes here first; ours are emptied
// (WM_NULL), so no window procedure sees them. A broadcast leaves one copy with each
// top-level window of the thread (under Wine its hidden IME window too): only the copy for
// a marked window goes to the handler, so each broadcast is handled once.
LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    NamedMessage message;
    if (g_handler && ReadNamedMessage(msg, &message)) {
      if (msg->hwnd && GetPropA(msg->hwnd, kNamedMessageMark)) g_handler(message.name, message.p1, message.p2);
      msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

unsigned long RegisterNamedMessage(void* /*display*/, const char* name) {
  if (!name || !*name) return 0;
  UINT id = RegisterWindowMessageA(name);
  if (!id) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  Registered().emplace(id, name);
  return id;
}

unsigned long RegisterNamedMessage(const char* name) { return RegisterNamedMessage(nullptr, name); }

void MarkWindowForMessages(void* /*display*/, unsigned long window) {
  if (window) SetPropA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), kNamedMessageMark, reinterpret_cast<HANDLE>(1));
}

std::vector<unsigned long> FindMessageWindows(void* /*display*/, bool /*hiddenToo*/) {
  std::vector<unsigned long> windows;
  EnumWindows(CollectMarked, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Parameters travel as 32-bit values, as on X: a receiver gets them back sign-extended.
unsigned long BroadcastNamedMessage(void* display, const char* name, long p1, long p2, int* reached, bool) {
  unsigned long id = RegisterNamedMessage(display, name);
  if (!id) return 0;
  if (reached) *reached = static_cast<int>(FindMessageWindows(display).size());
  if (!PostMessageA(HWND_BROADCAST, static_cast<UINT>(id), static_cast<WPARAM>(static_cast<int32_t>(p1)),
                    static_cast<LPARAM>(static_cast<int32_t>(p2))))
    return 0;
  return id;
}

unsigned long BroadcastNamedMessage(const char* name, long p1, long p2) {
  return BroadcastNamedMessage(nullptr, name, p1, p2, nullptr);
}

bool ReadNamedMessage(const void* event, NamedMessage* message) {
  if (!event) return false;
  const MSG* msg = static_cast<const MSG*>(event);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Registered().find(msg->message);
  if (it == Registered().end()) return false;
  if (message) {
    message->name = it->second.c_str();
    message->id = it->first;
    message->p1 = static_cast<int32_t>(msg->wParam);
    message->p2 = static_cast<int32_t>(msg->lParam);
  }
  return true;
}

void InstallNamedMessageHandler(NamedMessageHandler handler) {
  g_handler = std::move(handler);
  if (g_handler && !g_hook) g_hook = SetWindowsHookExA(WH_GETMESSAGE, OnGetMessage, nullptr, GetCurrentThreadId());
  if (!g_handler && g_hook) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
}
