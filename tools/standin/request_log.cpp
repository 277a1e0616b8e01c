/*
 * Keeps one line per request in memory, its escaped fields joined by tabs, until cleared; the
 * mutex guards the list.
 */
#include "request_log.h"

#include "text_util.h"

void RequestLog::Add(const std::string& method, const std::string& target, const std::string& text,
                     const std::string& userAgent) {
  // Escaping happens before the lock, which then covers only the append.
  std::string line = EscapeForLog(method) + "\t" + EscapeForLog(target) + "\t" + EscapeForLog(text) + "\t" +
                     EscapeForLog(userAgent);
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(line);
}

std::string RequestLog::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const std::string& l : lines_) out += l + "\n";
  return out;
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}
