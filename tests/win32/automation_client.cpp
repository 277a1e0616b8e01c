// A small automation client of the launcher, as a script would be: creates
// "Launcher2.Application" (COM starts the launcher), asks its dialog to close, and lets the
// object go. Prints one line per step that held:
//   created / no type information / no names / window / hidden / ended
// and exits 0 only when all did.
#include <windows.h>
#include <ole2.h>

#include <cstdio>

namespace {

int Fail(const char* what, HRESULT result) {
  printf("failed: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  fflush(stdout);
  return 1;
}

HWND WaitForWindow(int tenths) {
  for (int i = 0; i < tenths; ++i) {
    HWND w = FindWindowW(L"pellanor-launcher", nullptr);
    if (w && IsWindowVisible(w)) return w;
    Sleep(100);
  }
  return nullptr;
}

void Say(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

}  // namespace

int main() {
  HRESULT r = CoInitialize(nullptr);
  if (FAILED(r)) return Fail("CoInitialize", r);
  CLSID clsid;
  r = CLSIDFromProgID(L"Launcher2.Application", &clsid);
  if (FAILED(r)) return Fail("CLSIDFromProgID", r);
  IDispatch* object = nullptr;
  r = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(r) || !object) return Fail("CoCreateInstance", r);
  Say("created");

  UINT count = 1;
  r = object->GetTypeInfoCount(&count);
  if (r != S_OK || count != 0) return Fail("GetTypeInfoCount", r);
  Say("no type information");
  wchar_t name[] = L"Close";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  r = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (r != DISP_E_UNKNOWNNAME) return Fail("GetIDsOfNames", r);
  Say("no names");

  HWND window = WaitForWindow(300);
  if (!window) return Fail("the launcher's window", E_FAIL);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return Fail("OpenProcess", HRESULT_FROM_WIN32(GetLastError()));
  Say("window");

  // Closed while the object is held: the dialog hides, the program stays.
  DWORD_PTR ignored;
  SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &ignored);
  for (int i = 0; i < 50 && IsWindowVisible(window); ++i) Sleep(100);
  if (IsWindowVisible(window) || WaitForSingleObject(process, 500) != WAIT_TIMEOUT)
    return Fail("hidden, still running", E_FAIL);
  Say("hidden");

  // Let go: the application unlocks and ends.
  object->Release();
  if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) return Fail("the launcher's end", E_FAIL);
  Say("ended");
  CloseHandle(process);
  CoUninitialize();
  return 0;
}
