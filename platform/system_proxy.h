// Which proxy a request goes through, as the customer's desktop has it. With libproxy (the
// Debian build): the GNOME or KDE settings, a PAC file, WPAD and the environment, asked per
// request URL. Where libproxy names none (or the build has none), the environment as curl
// reads it: "http_proxy" for http, "https_proxy"/"HTTPS_PROXY" for https, else
// "all_proxy"/"ALL_PROXY", with "no_proxy"/"NO_PROXY" naming the hosts reached directly.
#pragma once

#include <functional>
#include <string>

// A proxy URL for curl ("http://[user:password@]host:port", "socks5://..."), or empty:
// straight to the server.
std::string SystemProxyFor(const std::string& url);

// The environment's part, over a lookup of variables (null when unset), for the tests.
using EnvironmentLookup = std::function<const char*(const char*)>;
std::string EnvironmentProxyFor(bool secure, const std::string& host, const EnvironmentLookup& lookup);
// Whether host is reached directly under a "no_proxy" list: "*", or an entry equal to the
// host or a domain it belongs to (a leading "." optional), compared ignoring case.
bool NoProxyCovers(const std::string& list, const std::string& host);
