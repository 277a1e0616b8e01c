// The proxy the user's own settings choose for one URL, as the design's WinINet used them:
// the Internet Options of the current user (a fixed proxy with its bypass list, a PAC
// script's URL, automatic detection), asked per request. WinHTTP's own default reads only
// the machine's "netsh winhttp" store, which a customer never sets.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>

struct ProxyChoice {
  bool viaProxy = false;
  std::wstring proxy;  // "host:port"
  std::string how;     // for the log: "direct", "fixed host:port", "PAC url: host:port", ...
};

// The user's proxy for url (scheme://host:port/path); session is the WinHTTP session that
// may run the PAC script or the detection. Anything that fails or says nothing: direct.
ProxyChoice UserProxyFor(HINTERNET session, const std::wstring& url, const std::wstring& host, bool secure);

// The proxy of a list for one scheme: its "http=" (or "https=") entry, else the first
// entry without a scheme; empty when none fits. Entries separated by ';' or blanks.
std::wstring ProxyForScheme(const std::wstring& list, bool secure);

// True when host matches the bypass list (entries separated by ';' or blanks, '*' as a
// wildcard, "<local>" for names without a dot), case ignored.
bool BypassesProxy(const std::wstring& bypass, const std::wstring& host);
