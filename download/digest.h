// MD5 digests of received files and of data in memory, written as 32 lower-case
// hexadecimal characters, and their comparison. A file that cannot be read has no digest:
// the caller must treat its check as failed.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kDigestTextChars = 32;
constexpr size_t kDigestHeaderBytes = 16;  // the raw digest in front of every file reply
constexpr size_t kDigestReadBlock = 1024;

// Digest text of the file's content; false (and *hex emptied) when the file cannot be
// opened or read to its end.
bool FileDigest(const char* path, std::string* hex);
// Digest text of the bytes; an empty buffer gives the digest of the empty message.
std::string BufferDigest(const void* data, size_t len);
// Text of a 16-byte digest header, "%02x" per byte in output order.
std::string DigestHeaderText(const void* header16);
// Equal without regard to letter case. A text that is not 32 hexadecimal digits is no
// digest and matches nothing, so a failed computation can never pass for a match.
bool DigestsMatch(const std::string& a, const std::string& b);
