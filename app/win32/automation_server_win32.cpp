// The automation server on Windows: OLE for the process, the class factory of
// "Launcher2.Application" registered with COM when a client started the program, and the
// user's registry entries of the class (HKCU\Software\Classes) rewritten on a normal start,
// so no elevation is needed. Each object a client creates is one CLauncher2DlgAutoProxy
// behind an IDispatch with no names; when the last one goes and no user started the
// program, the dialog is closed and the program ends.
#include <ole2.h>

#include <string>

#include "app/launcher2_dlg.h"
#include "app/launcher2_dlg_auto_proxy.h"
#include "app/launcher_app.h"
#include "app/win32/dialog_window.h"

namespace {

constexpr UINT kOleFailureString = 100;

bool g_oleStarted = false;
DWORD g_classCookie = 0;

GUID GuidOf(const char* text) {
  std::wstring wide(text, text + strlen(text));
  GUID guid = {};
  CLSIDFromString(wide.c_str(), &guid);
  return guid;
}

const GUID& ClassId() {
  static const GUID id = GuidOf(kAutomationClassId);
  return id;
}

const GUID& InterfaceId() {
  static const GUID id = GuidOf(kAutomationInterfaceId);
  return id;
}

// Once no client holds the application, a program the client started ends as MFC's does:
// the main window is asked to close.
void CloseIfReleased() {
  CLauncherApp& app = TheApp();
  if (app.LockCount() > 0 || !app.RunEmbedded() || !app.m_pMainWnd) return;
  if (DialogWindow* window = app.m_pMainWnd->Window())
    if (window->Handle()) PostMessageW(window->Handle(), WM_CLOSE, 0, 0);
}

// The dispatch interface of the proxy: no methods, no properties.
class AutomationObject final : public IDispatch {
 public:
  AutomationObject() : proxy_(CreateAutoProxy()) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == InterfaceId()) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) {
      delete proxy_;  // unlocks the application
      delete this;
      CloseIfReleased();
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  ~AutomationObject() = default;
  CLauncher2DlgAutoProxy* proxy_;
  ULONG references_ = 1;
};

// Multiple use: one object per request.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // One static instance, owned by the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new AutomationObject();
    HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      TheApp().LockApp();
    } else {
      TheApp().UnlockApp();
      CloseIfReleased();
    }
    return S_OK;
  }
};

ClassFactory g_factory;

bool SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY hkey = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hkey, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExW(hkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(hkey);
  return r == ERROR_SUCCESS;
}

std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

}  // namespace

bool InitialiseObjectSystem() {
  g_oleStarted = SUCCEEDED(OleInitialize(nullptr));
  return g_oleStarted;
}

void ShutDownObjectSystem() {
  if (g_oleStarted) OleUninitialize();
  g_oleStarted = false;
}

std::string ObjectSystemFailureText() {
  wchar_t text[256];
  int n = LoadStringW(GetModuleHandleW(nullptr), kOleFailureString, text, 256);
  if (n <= 0) return kOleFailureText;
  int bytes = WideCharToMultiByte(1252, 0, text, n, nullptr, 0, "?", nullptr);
  std::string out(bytes, '\0');
  WideCharToMultiByte(1252, 0, text, n, &out[0], bytes, "?", nullptr);
  return out;
}

void RegisterClassFactories() {
  if (g_classCookie) return;
  if (FAILED(CoRegisterClassObject(ClassId(), &g_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &g_classCookie)))
    g_classCookie = 0;
}

void RevokeClassFactories() {
  if (g_classCookie) CoRevokeClassObject(g_classCookie);
  g_classCookie = 0;
}

// The ProgID and the class with its local server, this program, for the user alone. A
// failure leaves the earlier entries: the wizard itself needs none of them.
void UpdateRegistryAll() {
  wchar_t path[32768];
  DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return;
  const std::wstring progId = Wide(kAutomationProgId);
  const std::wstring classId = Wide(kAutomationClassId);
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring classKey = classes + L"CLSID\\" + classId;
  SetValue(classes + progId, nullptr, progId) && SetValue(classes + progId + L"\\CLSID", nullptr, classId) &&
      SetValue(classKey, nullptr, progId) && SetValue(classKey + L"\\ProgID", nullptr, progId) &&
      SetValue(classKey + L"\\LocalServer32", nullptr, L"\"" + std::wstring(path, n) + L"\"");
}
