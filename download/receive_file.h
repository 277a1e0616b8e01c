// Reception of one file of the service's update area: the reply carries the file's MD5
// digest ahead of the file, the file is written beside its destination as "<name>.partial",
// checked against the digest and only then moved to its final name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class ServiceClient;
struct CatEntry;

constexpr size_t kReceiveBlockBytes = 32768;
constexpr int kCanonicalAttempts = 4;
// Status results besides the HTTP status the service answered instead of 200.
constexpr int kReceiveNoEntry = -1;
constexpr int kReceiveFailed = 501;
constexpr int kReceiveRenameFailed = 404;

// Of the flags only REQ_BLVL and REQ_AUTO act. Returns 200 when the file is in place,
// -1 without entry, 501 when there was no session, the transfer failed or the check
// failed, 404 when the final rename failed, or the service's status when it was not 200.
// The final file is only ever replaced by a file whose digest matched.
//
// progress, when given, hears the bytes of the file received so far and the file's
// announced size: once after the digest header (0 of the size), then after every block.
using ReceiveProgress = std::function<void(long long received, long long total)>;
int ReceiveFile(ServiceClient& client, CatEntry* entry, int flags, const ReceiveProgress& progress = nullptr);

// The last step on its own: checks the partial file against the expected digest text and
// moves it to the final path. Sets and returns the client's status.
int PlaceReceivedFile(ServiceClient& client, const std::string& partialPath, const std::string& finalPath,
                      const std::string& expectedDigest);

// "///MD5:1/OS:WIN.%d.%d/FILE:%s" (the name with "\" for "/") plus "/BLVL:%d" and "/AUTO:%d"
// as the flags ask: the parameter text of a file request before sealing.
std::string FileRequestParameters(const ServiceClient& client, const char* fileName, int flags);
