#include "platform/system_proxy.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#if LAUNCHER_HAVE_LIBPROXY
#include <proxy.h>
#endif

namespace {

bool SchemeCurlSpeaks(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"})
    if (strncasecmp(url.c_str(), scheme, strlen(scheme)) == 0) return true;
  return false;
}

#if LAUNCHER_HAVE_LIBPROXY
// libproxy is loaded at the first request, not at start (the first page needs no proxy);
// without it the environment names the proxy.
struct Libproxy {
  // decltype only borrows the function types from proxy.h; the addresses come from dlsym.
  decltype(&px_proxy_factory_new) factoryNew = nullptr;
  decltype(&px_proxy_factory_get_proxies) getProxies = nullptr;
  decltype(&px_proxy_factory_free_proxies) freeProxies = nullptr;
  pxProxyFactory* factory = nullptr;  // one for the process: it keeps a fetched PAC file
};
std::mutex g_factoryMutex;

template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

Libproxy& LoadedLibproxy() {
  // Runs once, on the first call, and its outcome is kept: a failed load is not tried again.
  static Libproxy proxy = [] {
    Libproxy p;
    void* library = dlopen("libproxy.so.1", RTLD_NOW | RTLD_LOCAL);
    // The factory is made only after all three functions are bound, so a non-null factory means
    // that every pointer here can be called.
    if (library && Bind(library, "px_proxy_factory_new", &p.factoryNew) &&
        Bind(library, "px_proxy_factory_get_proxies", &p.getProxies) &&
        Bind(library, "px_proxy_factory_free_proxies", &p.freeProxies))
      p.factory = p.factoryNew();
    return p;
  }();
  return proxy;
}

std::string LibproxyFor(const std::string& url) {
  // Held until the list is freed, so threads take turns with the shared factory and a slow lookup
  // makes the others wait.
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  Libproxy& libproxy = LoadedLibproxy();
  if (!libproxy.factory) return std::string();
  char** proxies = libproxy.getProxies(libproxy.factory, url.c_str());
  std::string chosen;
  // The first one curl can speak; "direct://" first means no proxy.
  for (char** p = proxies; p && *p; ++p) {
    if (strncasecmp(*p, "direct://", 9) == 0) break;
    if (SchemeCurlSpeaks(*p)) {
      chosen = *p;
      break;
    }
  }
  // chosen holds its own copy by now, so the list can go.
  if (proxies) libproxy.freeProxies(proxies);
  return chosen;
}
#endif

const char* FirstSet(const EnvironmentLookup& lookup, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = lookup(name);
    // A variable set to nothing counts as unset, and the next name is tried.
    if (value && *value) return value;
  }
  return nullptr;
}

// The host part of a URL "scheme://[user@]host[:port]/...", for the no_proxy check.
std::string UrlHost(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  // Cutting at the path first keeps an "@" or ":" further on from being read as part of the
  // authority.
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  // A bracketed IPv6 address has colons of its own: "[::1]:8443" has its "]" at 4, so three
  // characters from 1 give "::1".
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    return authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

bool NoProxyCovers(const std::string& list, const std::string& host) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    start = end + 1;
    size_t first = entry.find_first_not_of(" \t"), last = entry.find_last_not_of(" \t");
    if (first == std::string::npos) continue;
    entry = entry.substr(first, last - first + 1);
    if (entry == "*") return true;
    if (entry[0] == '.') entry.erase(0, 1);
    // An entry longer than the host cannot match, and the subtraction below would wrap around.
    if (entry.empty() || entry.size() > host.size()) continue;
    const size_t offset = host.size() - entry.size();
    if (strcasecmp(host.c_str() + offset, entry.c_str()) != 0) continue;
    if (offset == 0 || host[offset - 1] == '.') return true;
  }
  return false;
}

std::string EnvironmentProxyFor(bool secure, const std::string& host, const EnvironmentLookup& lookup) {
  // Like curl, only the small "http_proxy": the capital form can be set by a web server's
  // request header in CGI programs.
  const char* proxy = secure ? FirstSet(lookup, {"https_proxy", "HTTPS_PROXY"}) : FirstSet(lookup, {"http_proxy"});
  if (!proxy) proxy = FirstSet(lookup, {"all_proxy", "ALL_PROXY"});
  if (!proxy) return std::string();
  const char* noProxy = FirstSet(lookup, {"no_proxy", "NO_PROXY"});
  if (noProxy && NoProxyCovers(noProxy, host)) return std::string();
  std::string url = proxy;
  // A bare "host:port" is an HTTP proxy, as curl takes it.
  if (url.find("://") == std::string::npos) url = "http://" + url;
  return url;
}

std::string SystemProxyFor(const std::string& url) {
#if LAUNCHER_HAVE_LIBPROXY
  std::string desktop = LibproxyFor(url);
  if (!desktop.empty()) return desktop;
#endif
  const bool secure = strncasecmp(url.c_str(), "https://", 8) == 0;
  return EnvironmentProxyFor(secure, UrlHost(url), [](const char* name) { return getenv(name); });
}
