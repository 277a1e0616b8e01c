// One HTTP request through libcurl, as a client of the stand-in or the responder: a fresh
// handle and connection per call, the status line and headers as received, the body.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

struct CurlResult {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  std::string head;  // status line and header lines, as received
  std::string body;
};

inline size_t CurlAppend(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// A GET, or a POST of a form body when post is set. timeoutMs bounds the whole exchange.
// headers are extra request header lines ("Name: value").
inline CurlResult CurlFetch(const std::string& url, bool post = false, const std::string& form = "",
                            long timeoutMs = 10000, const std::vector<std::string>& headers = {}) {
  CurlResult r;
  CURL* curl = curl_easy_init();
  if (!curl) return r;
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // Waiting for "100 Continue" longer than the whole exchange may last shows whether it came.
  curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 600000L);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "standin-test/1");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CurlAppend);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.head);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlAppend);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form.size()));
  }
  r.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);
  return r;
}
