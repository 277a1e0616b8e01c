// Answers one accepted connection: reads the request head (and the body its
// Content-Length announces, so that closing never resets the connection by accident),
// logs the head, then plays the script block for the connection's index.
#pragma once

#include <cstdio>
#include <mutex>

#include "connection_registry.h"
#include "responder_script.h"

struct RequestLogFile {
  FILE* file = nullptr;  // null: no log
  std::mutex mutex;
};

void AnswerConnection(int fd, long long index, const ResponderScript& script, RequestLogFile& log,
                      ConnectionRegistry& registry);
