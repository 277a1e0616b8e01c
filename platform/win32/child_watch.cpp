// The Windows form: the process handle of every watched child is one more object of the
// modal loop's MsgWaitForMultipleObjects.
#include "platform/child_watch.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/child_process.h"

namespace {

std::vector<ChildExitWatch*>& Watches() {
  static std::vector<ChildExitWatch*> watches;
  return watches;
}

}  // namespace

ChildExitWatch::~ChildExitWatch() { Stop(); }

bool ChildExitWatch::Watch(ChildProcess* child, Handler onExit, std::string* error) {
  Stop();
  if (!child || child->Pid() <= 0 || !child->ProcessHandle()) {
    *error = "no child runs";
    return false;
  }
  child_ = child;
  onExit_ = std::move(onExit);
  Watches().push_back(this);
  return true;
}

void ChildExitWatch::Stop() {
  auto& watches = Watches();
  watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
  child_ = nullptr;
  onExit_ = nullptr;
}

void ChildExitWatch::Notify() {
  if (!child_ || !child_->Reap()) return;
  Handler handler = std::move(onExit_);
  Stop();
  if (handler) handler();
}

std::string ExitDescription(const ChildProcess& child) {
  const int code = child.ExitCode();
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return "exit code " + std::to_string(code) + (code < 0 || code > 255 ? std::string(" (") + hex + ")" : "");
}

void WaitForMessageOrChildExit() {
  std::vector<HANDLE> handles;
  std::vector<ChildExitWatch*> owners;
  for (ChildExitWatch* watch : Watches()) {
    HANDLE process = static_cast<HANDLE>(watch->Child()->ProcessHandle());
    if (!process) {
      // Reaped by someone else meanwhile (a check whether it still runs): its end is due
      // now. Its handler may change the watches, so the wait comes at the next call.
      watch->Notify();
      return;
    }
    if (handles.size() >= MAXIMUM_WAIT_OBJECTS - 1) break;
    owners.push_back(watch);
    handles.push_back(process);
  }
  // MWMO_INPUTAVAILABLE: a message already queued (seen by an earlier peek) still wakes it.
  DWORD r = MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.empty() ? nullptr : handles.data(),
                                        INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size()) owners[r - WAIT_OBJECT_0]->Notify();
  else if (r == WAIT_FAILED) WaitMessage();  // never a busy loop, whatever the handles
}
