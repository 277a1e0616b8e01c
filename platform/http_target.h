// The text parsing every HTTP transport shares: where a connection goes (host, scheme,
// port), whether a request target may go on the request line, and the status line and
// header texts of a reply.
#pragma once

#include <cstddef>
#include <string>

struct HttpTarget {
  std::string host;  // the name as it goes to the server ("[v6]" keeps its brackets)
  bool secure = false;
  int port = 0;  // never 0: the protocol's default port stands in
};

// Reads a host text as HttpConnection::Open describes it: a name, or "https://name[:port]" /
// "http://name[:port]". sessionSecure decides without a scheme; port is the caller's, 0 for
// the protocol's default. False when the text names no acceptable host.
bool ParseHttpTarget(const char* host, int port, bool sessionSecure, HttpTarget* target);

// A target goes on the request line as it is, so it must start with "/" and hold no byte
// that would end or split that line, and no "#" (a URL parser would cut the target there).
bool IsSendableTarget(const char* target);

// Whether the line data..end is a status line ("HTTP/..."); if so, *code is its three-digit
// code (0 when it has none) and *reason the rest.
bool ParseStatusLine(const char* data, const char* end, int* code, std::string* reason);

// A header name or value without its surrounding blanks.
std::string TrimHeaderText(const char* begin, const char* end);
