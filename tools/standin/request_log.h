// Every service request the stand-in received, for tests to read back through
// GET /_control/requests: one line per request, four fields separated by tabs:
//   method, target, unsealed text, User-Agent
// The target is the path and query with the sealed values left out (their names stay, so
// "&p1&p2" shows two pieces); the unsealed text is the credential or parameter text, or
// the access form with its values unsealed, or "!UNSEAL-FAILED". Fields are log-escaped.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class RequestLog {
 public:
  void Add(const std::string& method, const std::string& target, const std::string& text,
           const std::string& userAgent);
  std::string Text() const;  // the lines, each ended by LF
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};
