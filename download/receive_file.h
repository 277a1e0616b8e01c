// Reception of one file of the service's update area: the reply carries the file's MD5
// digest ahead of the file, the file is written beside its destination as "<name>.partial",
// checked against the digest and only then moved to its final name.
#pragma once

#include <cstddef>
#include <string>

class ReceiveSink;
class ServiceClient;
struct CatEntry;

// A block as large as the transport's chunks, so each goes from the library into the block
// and from the block into the file with one copy and one write; the window messages are
// still dispatched after every block, and a slow line gives smaller blocks.
constexpr size_t kReceiveBlockBytes = 131072;
constexpr int kCanonicalAttempts = 4;
// Status results besides the HTTP status the service answered instead of 200.
constexpr int kReceiveNoEntry = -1;
constexpr int kReceiveFailed = 501;
constexpr int kReceiveRenameFailed = 404;

// Of the flags only REQ_BLVL and REQ_AUTO act. Returns 200 when the file is in place,
// -1 without entry, 501 when there was no session, the transfer failed or the check
// failed, 404 when the final rename failed, or the service's status when it was not 200.
// The final file is only ever replaced by a file whose digest matched. The digest is
// computed over the bytes as they are written; a sink, when given, gets the same bytes. A
// sink that holds the file itself (ReceiveSink::HoldsFile) gets them instead of any file:
// 200 then says that the sink holds every byte and the digest matched.
int ReceiveFile(ServiceClient& client, CatEntry* entry, int flags, ReceiveSink* sink = nullptr);

// The last step on its own: checks the digest of what was written (empty: none could be
// computed) against the expected digest text and moves the partial file to the final
// path. Sets and returns the client's status.
int PlaceCheckedFile(ServiceClient& client, const std::string& partialPath, const std::string& finalPath,
                     const std::string& actualDigest, const std::string& expectedDigest);
// The same for a partial file already on disk: its digest is read from the file.
int PlaceReceivedFile(ServiceClient& client, const std::string& partialPath, const std::string& finalPath,
                      const std::string& expectedDigest);

// "///MD5:1/OS:WIN.%d.%d/FILE:%s" (the name with "\" for "/") plus "/BLVL:%d" and "/AUTO:%d"
// as the flags ask: the parameter text of a file request before sealing.
std::string FileRequestParameters(const ServiceClient& client, const char* fileName, int flags);
