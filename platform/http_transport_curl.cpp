#include "platform/http_transport_curl.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The run-time name of the library the headers describe (libcurl4, ABI 4).
const char* const kCurlLibraryName = "libcurl.so.4";

CurlLibrary g_curl;
const CurlLibrary* g_loaded = nullptr;
std::once_flag g_loadOnce;

template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

void Load() {
  void* library = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  CurlLibrary& c = g_curl;
  const bool ok =
      Resolve(library, "curl_global_init", &c.global_init) &&
      Resolve(library, "curl_global_cleanup", &c.global_cleanup) &&
      Resolve(library, "curl_easy_init", &c.easy_init) && Resolve(library, "curl_easy_cleanup", &c.easy_cleanup) &&
      Resolve(library, "curl_easy_reset", &c.easy_reset) && Resolve(library, "curl_easy_setopt", &c.easy_setopt) &&
      Resolve(library, "curl_easy_getinfo", &c.easy_getinfo) && Resolve(library, "curl_easy_pause", &c.easy_pause) &&
      Resolve(library, "curl_easy_strerror", &c.easy_strerror) &&
      Resolve(library, "curl_multi_init", &c.multi_init) &&
      Resolve(library, "curl_multi_cleanup", &c.multi_cleanup) &&
      Resolve(library, "curl_multi_add_handle", &c.multi_add_handle) &&
      Resolve(library, "curl_multi_remove_handle", &c.multi_remove_handle) &&
      Resolve(library, "curl_multi_perform", &c.multi_perform) && Resolve(library, "curl_multi_poll", &c.multi_poll) &&
      Resolve(library, "curl_multi_info_read", &c.multi_info_read) &&
      Resolve(library, "curl_multi_strerror", &c.multi_strerror) &&
      Resolve(library, "curl_slist_append", &c.slist_append) &&
      Resolve(library, "curl_slist_free_all", &c.slist_free_all) && Resolve(library, "curl_url", &c.url) &&
      Resolve(library, "curl_url_set", &c.url_set) && Resolve(library, "curl_url_get", &c.url_get) &&
      Resolve(library, "curl_url_cleanup", &c.url_cleanup) && Resolve(library, "curl_free", &c.free);
  // A library without one of them is not the one the headers describe; it stays loaded
  // (unloading a library that may have started threads is not safe).
  if (ok) g_loaded = &g_curl;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary() {
  std::call_once(g_loadOnce, Load);
  return g_loaded;
}

const CurlLibrary& Curl() {
  LoadCurlLibrary();
  return g_curl;
}
