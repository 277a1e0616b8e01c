// Enters a socket context of the error record for the life of one HTTP-level operation,
// so every return path leaves it.
#pragma once

#include "support/error_context.h"

class SocketScope {
 public:
  SocketScope(const SocketOwner* owner, int contextId) { TheErrorContext().EnterSocket(owner, contextId); }
  ~SocketScope() { TheErrorContext().LeaveSocket(); }
  SocketScope(const SocketScope&) = delete;
  SocketScope& operator=(const SocketScope&) = delete;
};
