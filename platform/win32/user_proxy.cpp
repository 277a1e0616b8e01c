#include "platform/win32/user_proxy.h"

#include <shlwapi.h>

#include <cwctype>
#include <vector>

#include "platform/win32/wide_text.h"

namespace {

// The strings of the user's configuration belong to the caller, freed with GlobalFree.
struct IeConfig {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG value = {};
  bool read = false;
  IeConfig() { read = WinHttpGetIEProxyConfigForCurrentUser(&value) != FALSE; }
  ~IeConfig() {
    for (LPWSTR text : {value.lpszAutoConfigUrl, value.lpszProxy, value.lpszProxyBypass})
      if (text) GlobalFree(text);
  }
};

bool Matches(const std::wstring& pattern, const std::wstring& host) {
  if (_wcsicmp(pattern.c_str(), L"<local>") == 0) return host.find(L'.') == std::wstring::npos;
  return PathMatchSpecW(host.c_str(), pattern.c_str()) != FALSE;
}

std::vector<std::wstring> Entries(const std::wstring& list) {
  std::vector<std::wstring> entries(1);
  for (wchar_t c : list) {
    if (c == L';' || std::iswspace(c)) {
      if (!entries.back().empty()) entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  if (entries.back().empty()) entries.pop_back();
  return entries;
}

}  // namespace

std::wstring ProxyForScheme(const std::wstring& list, bool secure) {
  const std::wstring scheme = secure ? L"https=" : L"http=";
  std::wstring plain;
  for (const std::wstring& entry : Entries(list)) {
    if (_wcsnicmp(entry.c_str(), scheme.c_str(), scheme.size()) == 0) return entry.substr(scheme.size());
    if (plain.empty() && entry.find(L'=') == std::wstring::npos) plain = entry;
  }
  return plain;
}

bool BypassesProxy(const std::wstring& bypass, const std::wstring& host) {
  for (const std::wstring& entry : Entries(bypass))
    if (Matches(entry, host)) return true;
  return false;
}

ProxyChoice UserProxyFor(HINTERNET session, const std::wstring& url, const std::wstring& host, bool secure) {
  ProxyChoice choice;
  choice.how = "direct";
  IeConfig ie;
  if (!ie.read) return choice;
  const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& c = ie.value;
  // A script (named, or found by detection) decides first, as in the browser's order.
  if (c.fAutoDetect || c.lpszAutoConfigUrl) {
    WINHTTP_AUTOPROXY_OPTIONS options = {};
    options.dwFlags = (c.lpszAutoConfigUrl ? WINHTTP_AUTOPROXY_CONFIG_URL : 0) |
                      (c.fAutoDetect ? WINHTTP_AUTOPROXY_AUTO_DETECT : 0);
    options.dwAutoDetectFlags = c.fAutoDetect ? WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A : 0;
    options.lpszAutoConfigUrl = c.lpszAutoConfigUrl;
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info = {};
    const std::string script = c.lpszAutoConfigUrl ? "PAC " + FromWide(c.lpszAutoConfigUrl) : "detected PAC";
    if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
      const std::wstring named = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy
                                     ? ProxyForScheme(info.lpszProxy, secure)
                                     : std::wstring();
      if (!named.empty()) {
        choice.viaProxy = true;
        choice.proxy = named;
        choice.how = script + ": " + FromWide(named);
      } else {
        choice.how = script + ": direct";
      }
      if (info.lpszProxy) GlobalFree(info.lpszProxy);
      if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
      return choice;
    }
    choice.how = script + " unusable (error " + std::to_string(GetLastError()) + ")";
  }
  const std::wstring fixed = c.lpszProxy ? ProxyForScheme(c.lpszProxy, secure) : std::wstring();
  if (!fixed.empty()) {
    if (c.lpszProxyBypass && BypassesProxy(c.lpszProxyBypass, host)) {
      choice.how = "fixed proxy bypassed for " + FromWide(host);
      return choice;
    }
    choice.viaProxy = true;
    choice.proxy = fixed;
    choice.how = "fixed " + FromWide(fixed);
  }
  return choice;
}
