#include "download/receive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "config/folder_layout.h"
#include "download/cat_entry.h"
#include "download/digest.h"
#include "download/overlapped_digest.h"
#include "download/partial_file.h"
#include "download/receive_sink.h"
#include "http/credential_seal.h"
#include "http/debug_trace.h"
#include "http/request_flags.h"
#include "http/request_forms.h"
#include "http/service_client.h"
#include "http/socket_scope.h"
#include "http/url_canonicalizer.h"
#include "platform/message_pump.h"
#include "platform/signed_file_limit.h"
#include "platform/sys.h"
#include "support/file_utils.h"
#include "support/system_info.h"

namespace fs = std::filesystem;

namespace {

const char* const kFileScript = "UPD-C-REQFILE";
const char* const kPartialSuffix = ".partial";
constexpr size_t kCanonicalSlack = 128;
constexpr int kReceived = 200;
// Blocks being written while the ones before them are still digested.
constexpr size_t kRingBlocks = 4;

std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// A default place needs a name that stays below the application root and ends in a file
// name: an empty, absolute or climbing name would make the root itself (or a folder
// outside it) the final path, which a successful reception deletes and replaces.
bool GivesDefaultPlace(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.back() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == ".." || (end == name.size() && part == ".")) return false;
    start = end + 1;
  }
  return true;
}

// The request name in canonical form, with the bounded retries of a canonicaliser that
// asks for more room; empty when it fails for another reason.
std::string CanonicalRequestName(const std::string& name) {
  size_t size = name.size() + kCanonicalSlack;
  for (int attempt = 0; attempt < kCanonicalAttempts; ++attempt) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) return std::string();
    size_t asked = size;
    CanonicalResult result = CanonicalizeUrl(name.c_str(), buffer.get(), &asked);
    if (result == CanonicalResult::Ok) return buffer.get();
    if (result != CanonicalResult::NoRoom) return std::string();
    size = asked + kCanonicalSlack;
  }
  return std::string();
}

// Reads exactly count bytes unless the body ends or fails first; returns the bytes read.
size_t ReadExactly(HttpConnection& request, unsigned char* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    long n = request.Read(buffer + got, count - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

std::string FileRequestParameters(const ServiceClient& client, const char* fileName, int flags) {
  std::string name = fileName ? fileName : "";
  std::replace(name.begin(), name.end(), '/', '\\');  // the service's own separator
  OsVersionInfo os = OsVersion();
  std::string text = "///MD5:1/OS:WIN." + std::to_string(os.major) + "." + std::to_string(os.minor) + "/FILE:" + name;
  if (flags & REQ_BLVL) text += "/BLVL:" + std::to_string(client.betaLevel);
  if (flags & REQ_AUTO) text += "/AUTO:" + std::to_string(client.autoValue);
  return text;
}

int PlaceReceivedFile(ServiceClient& client, const std::string& partialPath, const std::string& finalPath,
                      const std::string& expectedDigest) {
  client.httpStatus = kReceiveFailed;
  std::string actual;
  if (!FileDigest(partialPath.c_str(), &actual)) {
    // Without a digest of what arrived nothing may replace the final file.
    client.failureDetail = "no digest of " + partialPath;
    client.ReportFailure(SERR_GetMD5, 0, __LINE__, partialPath.c_str());
    return client.httpStatus;
  }
  return PlaceCheckedFile(client, partialPath, finalPath, actual, expectedDigest);
}

namespace {

// The digest comparison of a file held by its sink alone: the same status and failures as
// for a file on disk, with nothing to place.
int AcceptHeldFile(ServiceClient& client, const std::string& actual, const std::string& expectedDigest) {
  client.httpStatus = kReceiveFailed;
  if (actual.empty()) {
    client.failureDetail = "no digest of the file held in memory";
    client.ReportFailure(SERR_GetMD5, 0, __LINE__, "file held in memory");
  } else if (!DigestsMatch(actual, expectedDigest)) {
    client.failureDetail = "digest mismatch: expected " + expectedDigest + ", received " + actual;
    client.ReportFailure(SERR_BadMD5, 0, __LINE__, nullptr);
  } else {
    client.httpStatus = kReceived;
    CopyField(client.statusText, sizeof client.statusText, "OK");
  }
  return client.httpStatus;
}

}  // namespace

int PlaceCheckedFile(ServiceClient& client, const std::string& partialPath, const std::string& finalPath,
                     const std::string& actual, const std::string& expectedDigest) {
  client.httpStatus = kReceiveFailed;
  if (actual.empty()) {
    client.failureDetail = "no digest of " + partialPath;
    client.ReportFailure(SERR_GetMD5, 0, __LINE__, partialPath.c_str());
    return client.httpStatus;
  }
  if (!DigestsMatch(actual, expectedDigest)) {
    client.failureDetail = "digest mismatch: expected " + expectedDigest + ", received " + actual;
    std::remove(partialPath.c_str());
    client.ReportFailure(SERR_BadMD5, 0, __LINE__, nullptr);
    return client.httpStatus;
  }
  std::error_code ec;
  // u8path: the paths are UTF-8, which Windows' narrow form would read as its code page.
  if (!fs::exists(fs::symlink_status(fs::u8path(partialPath), ec))) return client.httpStatus;
  client.httpStatus = kReceived;
  CopyField(client.statusText, sizeof client.statusText, "OK");
  if (fs::is_directory(fs::symlink_status(fs::u8path(finalPath), ec))) RemoveFolderTree(finalPath.c_str());
  // rename replaces an existing final file in one step, so there is never a moment
  // without one, and a failure leaves the old file in place.
  if (sys::Rename(partialPath.c_str(), finalPath.c_str()) != 0) {
    std::string comment = "file " + partialPath + " into " + finalPath;
    client.failureDetail = "cannot rename " + comment + ": " + std::strerror(errno);
    client.ReportFailure(SERR_RenameFile, 0, __LINE__, comment.c_str());
    client.httpStatus = kReceiveRenameFailed;
  }
  return client.httpStatus;
}

int ReceiveFile(ServiceClient& client, CatEntry* entry, int flags, ReceiveSink* sink) {
  SocketScope scope(&client, SOCK_ReceiveFile);
  client.lastFailure = SERR_OK;
  client.failureDetail.clear();
  if (!entry) {
    client.ReportFailure(SERR_NULLdata, 0, __LINE__, "CatEntry is NULL in ReceiveFile");
    return kReceiveNoEntry;
  }
  if (!client._connect()) {
    client.httpStatus = kReceiveFailed;
    return kReceiveFailed;
  }
  DebugTrace trace;
  if (trace.On()) trace.Line("ReceiveFile: Enter ReceiveFile");

  auto finish = [&client]() {
    if (client.connectHandle) client.connectHandle->CloseRequest();
    client.Disconnect();
    return static_cast<int>(client.httpStatus);
  };
  client.httpStatus = kReceiveFailed;

  if (!entry->HasDestination()) {
    if (!GivesDefaultPlace(WithSlashes(entry->fileName))) {
      client.ReportFailure(SERR_CreateFile, 0, __LINE__, entry->fileName);
      return finish();
    }
    const std::string folder = entry->folder[0] ? entry->folder : Layout().AppRoot;
    entry->SetDestination(WithSlashes(folder + entry->fileName).c_str());
  }
  MakeFolders(entry->destination, true);
  const std::string finalPath = WithSlashes(entry->destination);
  const std::string partialPath = WithSlashes(std::string(entry->destination) + kPartialSuffix);

  std::string parameters = FileRequestParameters(client, entry->fileName, flags);
  SealedText sealed = SealText(parameters.data(), parameters.size());
  if (sealed.ok && sealed.count > 0) {
    parameters = sealed.chunk[0];
    for (int i = 1; i < sealed.count; ++i) parameters += "/" + sealed.chunk[i];
  }
  const std::string name = std::string(kFileScript) + "/" + ProtocolVersion() + "/" + parameters;
  const std::string canonical = CanonicalRequestName(name);
  if (canonical.empty()) {
    client.ReportFailure(SERR_SendRequest, CTX_SERVER, __LINE__, name.c_str());
    return finish();
  }
  HttpConnection& request = *client.connectHandle;
  if (trace.On()) trace.Line("REQUEST:\n%s/%s", LoggableAddress(request).c_str(), canonical.c_str());
  const std::string target = "/" + canonical;
  if (!request.OpenRequest("GET", target.c_str()) || !request.Send(std::string(), nullptr, 0)) {
    client.ReportFailure(SERR_SendRequest, CTX_SERVER, __LINE__, canonical.c_str());
    return finish();
  }
  client.CheckStatus(request);
  if (client.httpStatus != kReceived) {
    client.failureDetail = "reply status " + std::to_string(client.httpStatus) +
                           (client.statusText[0] ? std::string(" ") + client.statusText : std::string());
    client.ReportFailure(SERR_StatusNot200, 0, __LINE__, nullptr);
    return finish();
  }
  long long contentLength = 0;
  if (!ReplyContentLength(request, &contentLength)) {
    client.failureDetail = "no content length";
    client.ReportFailure(SERR_QueryInfo, 0, __LINE__, nullptr);
    client.httpStatus = kReceiveFailed;
    return finish();
  }
  client.replyLength = static_cast<int32_t>(std::clamp<long long>(contentLength, INT32_MIN, INT32_MAX));
  // Nothing larger than the signature check takes is written at all.
  if (contentLength - static_cast<long long>(kDigestHeaderBytes) > static_cast<long long>(kMaxSignedFileBytes)) {
    const std::string comment = "announced length " + std::to_string(contentLength) + " above the largest file taken";
    client.failureDetail = comment;
    client.ReportFailure(SERR_QueryInfo, 0, __LINE__, comment.c_str());
    client.httpStatus = kReceiveFailed;
    return finish();
  }
  unsigned char header[kDigestHeaderBytes];
  // A body shorter than the digest header cannot hold a file.
  const size_t headerBytes =
      contentLength < static_cast<long long>(kDigestHeaderBytes) ? 0 : ReadExactly(request, header, sizeof header);
  if (headerBytes != sizeof header) {
    client.failureDetail = contentLength < static_cast<long long>(kDigestHeaderBytes)
                               ? "announced length " + std::to_string(contentLength) + " below the digest header"
                               : "short body: " + std::to_string(headerBytes) + " of " +
                                     std::to_string(kDigestHeaderBytes) + " digest header bytes";
    client.ReportFailure(SERR_Read16Bytes, 0, __LINE__, nullptr);
    client.httpStatus = kReceiveFailed;
    return finish();
  }
  const std::string expectedDigest = DigestHeaderText(header);
  const long long fileSize = contentLength - static_cast<long long>(kDigestHeaderBytes);
  client.httpStatus = kReceiveFailed;
  // The wizard handles what came while the reply began before the first block.
  PumpMessages();

  if (sink && !sink->Begin(fileSize)) {  // refused before anything is written
    client.failureDetail = "the receiver refused a file of " + std::to_string(fileSize) + " bytes";
    return finish();
  }
  std::unique_ptr<char[]> ring(new (std::nothrow) char[kRingBlocks * kReceiveBlockBytes]);
  if (!ring) {
    client.ReportFailure(SERR_Alloc, 0, __LINE__, nullptr);
    return finish();
  }
  // A sink that holds the file itself (the installer's image on a memory file system) is
  // its only copy: no partial file, nothing placed.
  const bool toFile = !(sink && sink->HoldsFile());
  PartialFile partial;
  if (toFile && !partial.Open(partialPath.c_str())) {
    client.failureDetail = "cannot create " + partialPath + ": " + std::strerror(errno);
    client.ReportFailure(SERR_CreateFile, 0, __LINE__, partialPath.c_str());
    return finish();
  }

  // Each block is read straight from the transport into a slot of the ring, written with
  // one call, handed to the sink and queued for the digest while still in cache; a slot is
  // reused only once its digest (and the sink's own work on it) is done. The digest is thus
  // that of the bytes written.
  OverlappedDigest digest;
  long long received = 0;
  long long remaining = fileSize;
  long long limit = static_cast<long long>(kReceiveBlockBytes);
  size_t slot = 0;
  bool broken = false;
  // Why the loop stopped short, for the logs.
  enum class Stop { None, Short, Write, Sink } stop = Stop::None;
  int writeError = 0;
  for (;;) {
    limit = std::min(limit, remaining);
    if (remaining != 0) {
      char* block = ring.get() + slot * kReceiveBlockBytes;
      digest.WaitPending(kRingBlocks - 1);
      if (sink) sink->WaitPending(kRingBlocks - 1);
      // Waits for the next bytes: 0 when the body ended before its length, -1 when the
      // transfer failed or stalled past the time-out.
      long got = request.Read(block, static_cast<size_t>(limit));
      if (got <= 0) {
        broken = true;
        stop = Stop::Short;
        break;
      }
      received += got;
      size_t written = static_cast<size_t>(got);
      const bool whole = !toFile || partial.Write(block, static_cast<size_t>(got), &written);
      // The sink gets what reached the file, also the start of a block cut short.
      if (!whole) writeError = errno;
      const bool taken = !sink || written == 0 || sink->Take(block, written);
      if (!whole || !taken) {
        broken = true;
        stop = whole ? Stop::Sink : Stop::Write;
        received -= got - static_cast<long long>(written);  // what reached the file
        break;
      }
      digest.Add(block, static_cast<size_t>(got));
      slot = (slot + 1) % kRingBlocks;
      remaining = fileSize - received;
    }
    // The wizard keeps painting between blocks.
    PumpMessages();
    if (received >= fileSize) break;
  }
  if (sink) sink->WaitPending(0);  // the ring goes with this call
  const std::string actualDigest = digest.FinishHex();
  if (toFile && !partial.Close() && !broken) {  // the last bytes may not have reached the file
    broken = true;
    stop = Stop::Write;
    writeError = errno;
  }
  if (broken || received < fileSize) {
    const std::string counts = std::to_string(received) + " of " + std::to_string(fileSize) + " bytes";
    switch (stop) {
      case Stop::Write:
        // A full disk (or the file size limit): the step is named so support sees it.
        client.failureDetail = "writing " + partialPath + " failed after " + counts + ": " + std::strerror(writeError);
        client.ReportFailure(SERR_WriteFile, 0, __LINE__, partialPath.c_str());
        break;
      case Stop::Sink:
        client.failureDetail = "the receiver refused the bytes after " + counts;
        break;
      default:
        if (WaitsCancelled()) {
          client.failureDetail = "cancelled after " + counts;
        } else {
          // The body ended before its length: closed, reset or stalled, as the transport says.
          client.failureDetail = "short body: " + counts + " received";
          const std::string transport = request.ErrorText();
          if (!transport.empty()) client.failureDetail += " (" + transport + ")";
          client.ReportFailure(SERR_InternetReadFile, 0, __LINE__, nullptr);
        }
        break;
    }
    if (toFile) partial.Remove();  // nothing resumes from it, and a full disk gets its room back
    return finish();
  }
  if (!toFile) {
    AcceptHeldFile(client, actualDigest, expectedDigest);
    return finish();
  }

  if (PlaceCheckedFile(client, partialPath, finalPath, actualDigest, expectedDigest) != kReceived) partial.Remove();
  return finish();
}
