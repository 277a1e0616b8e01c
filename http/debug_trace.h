// The debug log "ManagerDebug.LOG" as the HTTP operations write it: switched on by the
// client settings' debug level, read afresh for every operation.
#pragma once

#include "support/log_channel.h"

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
