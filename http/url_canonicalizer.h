// Canonical form of a URL or of a request name before it goes on the wire: unsafe bytes
// percent-encoded and "./" and "../" segments of the path resolved.
#pragma once

#include <cstddef>
#include <string>

enum class CanonicalResult {
  Ok,
  NoRoom,   // the buffer is too small; *size tells how many bytes (zero included) it needs
  Invalid,  // not a URL that can be canonicalised (missing, or a host with unsafe bytes)
};

// Encoded as "%XX" (upper-case hexadecimal): space and the other control bytes, DEL,
// " < > # { } | \ ^ ~ [ ] ` and every byte from 0x80 up, and a "%" not followed by two
// hexadecimal digits. Dot segments are resolved in the path only, not in the query after
// "?". A scheme and host ("http://host:port") in front are kept as they are.
// The result and its zero byte go into buffer (*size bytes); on NoRoom *size is set to the
// size needed.
CanonicalResult CanonicalizeUrl(const char* url, char* buffer, size_t* size);
// The canonical text, or the empty text for an invalid URL.
std::string CanonicalUrl(const std::string& url);
