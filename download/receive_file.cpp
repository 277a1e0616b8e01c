#include "download/receive_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "config/folder_layout.h"
#include "download/cat_entry.h"
#include "download/digest.h"
#include "http/credential_seal.h"
#include "http/debug_trace.h"
#include "http/request_flags.h"
#include "http/request_forms.h"
#include "http/service_client.h"
#include "http/socket_scope.h"
#include "http/url_canonicalizer.h"
#include "support/bin_file.h"
#include "support/file_utils.h"
#include "support/system_info.h"

namespace fs = std::filesystem;

namespace {

const char* const kFileScript = "UPD-C-REQFILE";
const char* const kPartialSuffix = ".partial";
constexpr size_t kCanonicalSlack = 128;
constexpr int kReceived = 200;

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

// Readies the partial path for a fresh file: a link is removed rather than written
// through, and a read-only file left by an earlier attempt is made writable.
void PreparePartial(const std::string& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) {
    fs::remove(path, ec);
  } else if (fs::is_regular_file(status)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  }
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
    client.ReportFailure(SERR_GetMD5, 0, __LINE__, partialPath.c_str());
    return client.httpStatus;
  }
  if (!DigestsMatch(actual, expectedDigest)) {
    std::remove(partialPath.c_str());
    client.ReportFailure(SERR_BadMD5, 0, __LINE__, nullptr);
    return client.httpStatus;
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(partialPath, ec))) return client.httpStatus;
  client.httpStatus = kReceived;
  CopyField(client.statusText, sizeof client.statusText, "OK");
  if (fs::is_directory(fs::symlink_status(finalPath, ec))) RemoveFolderTree(finalPath.c_str());
  // rename replaces an existing final file in one step, so there is never a moment
  // without one, and a failure leaves the old file in place.
  if (std::rename(partialPath.c_str(), finalPath.c_str()) != 0) {
    std::string comment = "file " + partialPath + " into " + finalPath;
    client.ReportFailure(SERR_RenameFile, 0, __LINE__, comment.c_str());
    client.httpStatus = kReceiveRenameFailed;
  }
  return client.httpStatus;
}

int ReceiveFile(ServiceClient& client, CatEntry* entry, int flags, const ReceiveProgress& progress) {
  SocketScope scope(&client, SOCK_ReceiveFile);
  client.lastFailure = SERR_OK;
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
    entry->SetDestination(WithSlashes(Layout().AppRoot + entry->fileName).c_str());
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
  if (trace.On()) trace.Line("REQUEST:\nhttp://%s:%d/%s", client.host, client.port, canonical.c_str());

  HttpConnection& request = *client.connectHandle;
  const std::string target = "/" + canonical;
  if (!request.OpenRequest("GET", target.c_str()) || !request.Send(std::string(), nullptr, 0)) {
    client.ReportFailure(SERR_SendRequest, CTX_SERVER, __LINE__, canonical.c_str());
    return finish();
  }
  client.CheckStatus(request);
  if (client.httpStatus != kReceived) {
    client.ReportFailure(SERR_StatusNot200, 0, __LINE__, nullptr);
    return finish();
  }
  long long contentLength = 0;
  if (!ReplyContentLength(request, &contentLength)) {
    client.ReportFailure(SERR_QueryInfo, 0, __LINE__, nullptr);
    client.httpStatus = kReceiveFailed;
    return finish();
  }
  client.replyLength = static_cast<int32_t>(std::clamp<long long>(contentLength, INT32_MIN, INT32_MAX));
  unsigned char header[kDigestHeaderBytes];
  // A body shorter than the digest header cannot hold a file.
  if (contentLength < static_cast<long long>(kDigestHeaderBytes) ||
      ReadExactly(request, header, sizeof header) != sizeof header) {
    client.ReportFailure(SERR_Read16Bytes, 0, __LINE__, nullptr);
    client.httpStatus = kReceiveFailed;
    return finish();
  }
  const std::string expectedDigest = DigestHeaderText(header);
  const long long fileSize = contentLength - static_cast<long long>(kDigestHeaderBytes);
  client.httpStatus = kReceiveFailed;
  // The reply has begun: the wizard shows it, and handles what came meanwhile, before the
  // first block.
  if (progress) progress(0, fileSize);
  PumpMessages();

  std::unique_ptr<char[]> block(new (std::nothrow) char[kReceiveBlockBytes]);
  if (!block) {
    client.ReportFailure(SERR_Alloc, 0, __LINE__, nullptr);
    return finish();
  }
  PreparePartial(partialPath);
  BinFile partial;
  if (!partial.Open(partialPath.c_str(), BF_WRITE)) {
    client.ReportFailure(SERR_CreateFile, 0, __LINE__, partialPath.c_str());
    return finish();
  }

  long long received = 0;
  long long remaining = fileSize;
  long long limit = static_cast<long long>(kReceiveBlockBytes);
  bool broken = false;
  for (;;) {
    limit = std::min(limit, remaining);
    if (remaining != 0) {
      long available = request.Available();
      if (available <= 0) {
        broken = true;  // failed, stalled past the time-out, or closed before the length
        break;
      }
      long want = static_cast<long>(std::min<long long>({static_cast<long long>(available), limit, remaining}));
      long got = request.Read(block.get(), static_cast<size_t>(want));
      if (got <= 0) {
        broken = true;
        break;
      }
      received += got;
      if (partial.Write(block.get(), got, 1) != got) {
        broken = true;
        break;
      }
      remaining = fileSize - received;
      if (progress) progress(received, fileSize);
    }
    // The wizard keeps painting between blocks.
    PumpMessages();
    if (received >= fileSize) break;
  }
  partial.Close();
  if (broken || received < fileSize) return finish();  // the partial file stays for the next attempt

  PlaceReceivedFile(client, partialPath, finalPath, expectedDigest);
  return finish();
}
