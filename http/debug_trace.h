// The debug log "ManagerDebug.LOG" as the HTTP operations write it: switched on by the
// client settings' debug level, read afresh for every operation.
#pragma once

#include <string>

#include "support/log_channel.h"

// A request path as the logs may show it: the sealed credential pieces p1, p2 and p3 keep
// their names but lose their values, which would let anyone who reads the log replay the
// request (and fetch what it answers, handed-over accounts included).
std::string LoggablePath(const std::string& path);
// A form body as the logs may show it: the field names, none of their (sealed) values.
std::string LoggableForm(const std::string& body);

class HttpConnection;
// "http://host:port" or "https://host:port" as the open connection reaches its server (a
// host written with its scheme shown once, with the port actually used).
std::string LoggableAddress(const HttpConnection& connection);

class DebugTrace {
 public:
  // Reads the level; opens the log only when it is not 0, so level 0 writes nothing.
  DebugTrace();
  int Level() const { return level_; }
  bool On() const { return level_ != 0; }
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  int level_ = 0;
  LogChannel channel_;
};
