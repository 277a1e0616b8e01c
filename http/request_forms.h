// The service request forms: paths under "/services/", credential texts, the protocol
// version, and the reading of reply bodies.
#pragma once

#include <cstddef>
#include <string>

class HttpConnection;

// Every request path, its query included, must fit this area with its terminating zero;
// a longer one is refused (status 501) rather than cut, so no half request is ever sent.
constexpr size_t kPathAreaSize = 8192;
constexpr size_t kScriptNameMax = 511;
// Service replies are small texts; a body announced larger than this is not taken in.
constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;
// A service reply must be complete within this many times TimeoutMs of its request: one
// that trickles in never trips the idle time-out, however slowly it comes.
constexpr int kReplyTimeFactor = 2;
constexpr int kProtocolMajor = 3;
constexpr int kProtocolMinor = 2;

// "3.2": the protocol version every service path carries.
std::string ProtocolVersion();

// Login and password under REQ_ENCODE: each of " < > % \ ^ [ ] ` + $ , @ : ; / ! # ? = &
// and every byte of 32 or less or of 123 or more becomes "%XX" (upper-case hexadecimal).
std::string PercentEncode(const char* text);

// The reply's Content-Length as a number; false when there is none or it is no number.
bool ReplyContentLength(const HttpConnection& request, long long* length);

// Reads up to length bytes of the body into dest: asks what is available and reads that,
// until the length is reached, a read fails or a read brings no byte (the server closed
// early). Returns the bytes read.
size_t ReadReplyBody(HttpConnection& request, char* dest, size_t length);
