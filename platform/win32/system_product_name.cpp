#include "platform/system_product_name.h"

#include <windows.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_product_text.h"

namespace {

constexpr unsigned kFirstWindows11Build = 22000;
constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::string RegistryText(const wchar_t* name) {
  wchar_t value[256];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return std::string();
  return FromWide(value);
}

unsigned RegistryNumber(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return 0;
  return value;
}

}  // namespace

std::string WindowsProductText(const std::string& productName, const std::string& displayVersion, unsigned build,
                               unsigned revision) {
  if (productName.empty()) return std::string();
  std::string name = productName;
  const std::string ten = "Windows 10";
  const size_t at = name.find(ten);
  if (build >= kFirstWindows11Build && at != std::string::npos) name.replace(at, ten.size(), "Windows 11");
  if (!displayVersion.empty()) name += " " + displayVersion;
  if (build) name += " (build " + std::to_string(build) + (revision ? "." + std::to_string(revision) : "") + ")";
  return name;
}

bool RealWindowsVersion(unsigned* major, unsigned* minor, unsigned* build) {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!get || get(&version) != 0) return false;
  *major = version.dwMajorVersion;
  *minor = version.dwMinorVersion;
  *build = version.dwBuildNumber;
  return true;
}

std::string SystemProductName() {
  unsigned major = 0, minor = 0, build = 0;
  RealWindowsVersion(&major, &minor, &build);
  std::string display = RegistryText(L"DisplayVersion");
  if (display.empty()) display = RegistryText(L"CSDVersion");
  return WindowsProductText(RegistryText(L"ProductName"), display, build, RegistryNumber(L"UBR"));
}
