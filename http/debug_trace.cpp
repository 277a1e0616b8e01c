/*
 * Turns request paths, form bodies and server addresses into text for the logs, and writes lines
 * to the debug log while the debug level is not 0. Paths and forms go through one field rewriter
 * and differ only in which values they drop. A trace fixes its level when constructed, so an
 * operation builds one and then asks it before formatting anything.
 */
#include "http/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "config/settings_keys.h"
#include "platform/http_transport.h"

namespace {

constexpr size_t kLineSize = 16384;

bool IsSealedPiece(const std::string& field) {
  const std::string name = field.substr(0, field.find('='));
  return name == "p1" || name == "p2" || name == "p3";
}

// Each "&"-separated field of text, rewritten by keep (which sees the whole field).
template <typename Keep>
std::string RewriteFields(const std::string& text, Keep keep) {
  std::string out;
  size_t start = 0;
  // The test is <= so that an empty last field is kept: for "a=1&" start reaches 4, the size, and
  // the closing "&" is still written.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    if (start > 0) out += '&';
    out += keep(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string LoggablePath(const std::string& path) {
  const size_t query = path.find('?');
  if (query == std::string::npos) return path;
  return path.substr(0, query + 1) + RewriteFields(path.substr(query + 1), [](const std::string& field) {
           return IsSealedPiece(field) ? field.substr(0, field.find('=')) : field;
         });
}

std::string LoggableForm(const std::string& body) {
  return RewriteFields(body, [](const std::string& field) { return field.substr(0, field.find('=')); });
}

DebugTrace::DebugTrace() : level_(DebugLevel()), channel_(0) {
  if (level_ == 0) return;
  channel_.SetFlags(LOG_DEBUG_FILE_PRESET);
  channel_.Open(DebugLogPath().c_str());
}

void DebugTrace::Line(const char* format, ...) {
  if (level_ == 0) return;
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" because percent signs in a logged path would otherwise be
  // read as format directives.
  channel_.WriteLine("%s", text);
}

std::string LoggableAddress(const HttpConnection& connection) {
  return std::string(connection.Secure() ? "https://" : "http://") + connection.Host() + ":" +
         std::to_string(connection.Port());
}
