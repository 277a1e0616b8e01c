// Enters a client context of the error record for the life of one protocol operation, so
// every return path leaves it.
#pragma once

#include "support/error_context.h"

class ClientScope {
 public:
  ClientScope(const void* owner, int contextId) { TheErrorContext().EnterClient(owner, contextId); }
  ~ClientScope() { TheErrorContext().LeaveClient(); }
  ClientScope(const ClientScope&) = delete;
  ClientScope& operator=(const ClientScope&) = delete;
};
