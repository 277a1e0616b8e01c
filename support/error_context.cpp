#include "support/error_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/sys.h"
#include "support/log_channel.h"

namespace {

// Name tables indexed by id or code; gaps are unnamed.
const char* const kClientContextNames[] = {
    "NOTINCLIENT", "Start", "Connect", "ConnectAccount", "SwiCheckFlags", "DrmReqLogin", "DrmReqCat", "", "",
    "DocReqDoc", "GetCatalog", "GetHistory", "GetFullCatalog", "GetUpdate", "ReceiveFile", "ReceivePartialFile",
    "ReReceiveFile", "GetVersion", "SwiReqIdentity", "SwiMigCheckAccounts", "SwiMigRequest", "DocMigEncrypt",
};
const char* const kClientErrorNames[] = {"OK", "NULLACCOUNT", "NULLCAT", "", "ACCOUNTNOTFOUND", "NOACCOUNTS"};
const char* const kSocketContextNames[] = {
    "NotInSocket", "_connect", "CheckStatus", "GenericGet", "GenericGetHTTP", "GenericGetService",
    "GenericPostService", "GenericPOST", "GetHistory", "ReqDocMD5", "ReqDocMD5(AddOn)", "DocReqEncrypt",
    "DocReReqEncrypt", "", "DocMigEncrypt", "ReceiveFile", "GetFullCatalog", "ReceivePartialFile", "ReadProcess",
};
const char* const kSocketErrorNames[] = {
    "OK", "OpenRequest", "StatusNot200", "QueryInfo", "Connect", "Read16Bytes", "CreateFile", "BadMD5",
    "RenameFile", "GetMD5", "InternetAttemptConnect", "InternetOpen", "InternetConnect", "HTTPOpenRequest",
    "InternetSetOption", "SendRequest", "Alloc", "EmptyContent", "InternetReadFile", "MD5Control",
    "ProxySendRequest", "GenericFailed", "MD5notfound", "UnknownDownloadType", "NULLdata", "ReceiveFile",
    "OpenReadFile", "OpenAppendFile", "WriteFile",
};
const char* const kFunctionContextNames[] = {
    "NotInFunction", "CryptInfos_SetMetafileFromFile", "CryptInfos_SetMetafileFromData",
    "AccountSetupdlg_ConnectTest", "AutoDownloadThread_init", "AutoDownloadThread_loop",
    "AutoDownloadThread_loopfinish",
};
const char* const kFunctionErrorNames[] = {"OK", "OpenWriteFile", "OpenReadFile"};

// A name array with its length, so that lookup can check the range: index 6 in the six client
// error names gives "" instead of reading past the end, and so does a negative one.
struct NameTable {
  const char* const* names;
  size_t count;
  const char* operator[](int i) const { return i >= 0 && size_t(i) < count ? names[i] : ""; }
};
// N is deduced from the array, so a name added to a table raises its bound without a count to
// maintain.
template <size_t N>
constexpr NameTable Table(const char* const (&names)[N]) {
  return {names, N};
}

// The opening text stops inside the quotes of the stack value; PartRecord appends the ids and then
// closes the quote.
struct PartTables {
  const char* opening;
  NameTable contexts;
  NameTable errors;
};
const PartTables kFunctionPart = {"FUNCTION(stack=\"", Table(kFunctionContextNames), Table(kFunctionErrorNames)};
const PartTables kClientPart = {"CLIENT(stack=\"", Table(kClientContextNames), Table(kClientErrorNames)};
const PartTables kSocketPart = {"SOCKET(stack=\"", Table(kSocketContextNames), Table(kSocketErrorNames)};

// A context log keeps the lines of the last 31 days, counted as 365-day years and 31-day months.
constexpr int kKeptDays = 31;

std::string Text(const char* s) { return s ? s : ""; }

// The connection fields a socket failure asks for, read from the client that owns the context.
std::string DetailItems(const SocketOwner* owner, uint32_t details) {
  if (!owner || details == 0) return "";
  std::string items;
  auto add = [&items](const std::string& item) {
    if (!items.empty()) items += ",";
    items += item;
  };
  if (details & CTX_CMD) add("cmd=\"" + Text(owner->ContextCommand()) + "\"");
  // No flag guards the login: CTX_SERVER alone gives the login followed by the server.
  add("login=\"" + Text(owner->ContextLogin()) + "\"");
  if (details & CTX_LOGINXEL) add("loginxel=\"" + Text(owner->ContextPartnerIdentity()) + "\"");
  if (details & CTX_KEY)
    add("key=\"" + Text(owner->ContextDeviceId()) + "\",keyver=\"" + Text(owner->ContextDeviceIdVersion()) + "\"");
  if (details & CTX_SERVER)
    add("server=\"" + Text(owner->ContextHost()) + ":" + std::to_string(owner->ContextPort()) + "\"");
  if (details & CTX_CONTENT) add("content=\"" + owner->ContextContent() + "\"");
  if (details & CTX_CONTENTLENGTH) add("contentlength=\"" + std::to_string(owner->ContextContentLength()) + "\"");
  if (details & CTX_STATUS)
    add("status=\"" + std::to_string(owner->ContextHttpStatus()) + ":" + Text(owner->ContextStatusText()) + "\"");
  return items;
}

// Client ids 1 and 18 without an error or comment give
// CLIENT(stack="1/18",stacknames="Start/SwiReqIdentity").
std::string PartRecord(const ErrorContext::PartState& part, const PartTables& tables, bool socket) {
  // With an empty stack a stored error is not shown. The test also makes owners.back() below
  // valid, as ids and owners grow and shrink together.
  if (part.ids.empty()) return "";
  std::string record = tables.opening;
  for (size_t i = 0; i < part.ids.size(); ++i) record += (i ? "/" : "") + std::to_string(part.ids[i]);
  record += "\",stacknames=\"";
  for (size_t i = 0; i < part.ids.size(); ++i) record += (i ? "/" : "") + std::string(tables.contexts[part.ids[i]]);
  record += "\"";
  if (part.errorCode != 0) {
    record += ",err=\"" + std::to_string(part.errorCode) + "\",errname=\"" + tables.errors[part.errorCode] +
              "\",line=\"" + std::to_string(part.line) + "\"";
  }
  if (part.hasComment) record += " ,comment=\"" + part.comment + "\"";
  if (socket) {
    // The owners of socket contexts are service clients (see EnterSocket).
    const auto* owner = static_cast<const SocketOwner*>(part.owners.back());
    // The details are read from the innermost owner now, not when the error was set, so they show
    // its current state.
    std::string items = DetailItems(owner, part.details);
    if (!items.empty()) record += "," + items;
  }
  record += ")";
  return record;
}

// The owner is kept as a plain pointer and must outlive its place on the stack.
void Push(ErrorContext::PartState& part, const void* owner, int id) {
  part.ids.push_back(id);
  part.owners.push_back(owner);
}

// On an empty stack this changes nothing and returns 0. The stored error outlasts its context;
// ClearPart is what resets it.
int Pop(ErrorContext::PartState& part) {
  if (!part.ids.empty()) {
    part.ids.pop_back();
    part.owners.pop_back();
  }
  return int(part.ids.size());
}

// The same failure at the same site is recorded once.
bool SetError(ErrorContext::PartState& part, int code, uint32_t details, int line, const char* comment) {
  // Details and comment are not compared, so a repeat with another comment keeps the first one.
  // Only the latest error is held: after a different failure the earlier one counts as new again.
  if (code == part.errorCode && line == part.line) return false;
  part.errorCode = code;
  part.details = details;
  part.line = line;
  part.hasComment = comment != nullptr;
  part.comment = comment ? comment : "";
  return true;
}

// The line number can stay: with the code back at 0, the next nonzero code differs and is
// recorded, even from the same site.
void ClearPart(ErrorContext::PartState& part) {
  part.ids.clear();
  part.owners.clear();
  part.errorCode = 0;
  part.details = 0;
  part.hasComment = false;
  part.comment.clear();
}

// A field of the date prefix "[YYYY/MM/DD", read as atoi would; a missing field is 0.
int DateField(const std::string& line, size_t pos, size_t length) {
  // substr throws when the position is beyond the end, so short lines are caught here.
  if (pos >= line.size()) return 0;
  return atoi(line.substr(pos, length).c_str());
}

}  // namespace

void ErrorContext::EnterClient(const void* owner, int id) { Push(client_, owner, id); }

int ErrorContext::LeaveClient() { return Pop(client_); }

bool ErrorContext::SetClientError(int code, uint32_t details, int line, const char* comment) {
  return SetError(client_, code, details, line, comment);
}

// The parameter type matters: the pointer becomes void from exactly SocketOwner, which makes the
// cast back in PartRecord valid.
void ErrorContext::EnterSocket(const SocketOwner* owner, int id) { Push(socket_, owner, id); }

void ErrorContext::LeaveSocket() { Pop(socket_); }

bool ErrorContext::SetSocketError(int code, uint32_t details, int line, const char* comment) {
  return SetError(socket_, code, details, line, comment);
}

bool ErrorContext::SetFunctionError(int code, uint32_t details, int line, const char* comment) {
  return SetError(function_, code, details, line, comment);
}

std::string ErrorContext::ContextLine() const {
  std::string line = "CONTEXT(";
  bool first = true;
  for (const std::string& record : {PartRecord(function_, kFunctionPart, false),
                                    PartRecord(client_, kClientPart, false), PartRecord(socket_, kSocketPart, true)}) {
    // Skipped before the comma is added, so an absent part leaves no stray separator.
    if (record.empty()) continue;
    if (!first) line += ",";
    line += record;
    first = false;
  }
  return line;
}

void ErrorContext::WriteContext() {
  if (logPath_.empty()) return;
  // Pruning comes before the open because it replaces the file; a handle opened earlier would go
  // on writing to the old one.
  PruneLog(logPath_);
  LogChannel channel(LOG_CONTEXT_PRESET);
  channel.Open(logPath_.c_str());
  // Passed through "%s" because the record can contain reply text with percent signs.
  channel.WriteLine("%s", ContextLine().c_str());
  channel.Close();
}

void ErrorContext::SetContextLog(const char* path) {
  logPath_ = path ? path : "";
  if (!logPath_.empty()) PruneLog(logPath_);
}

void ErrorContext::ClearContext() {
  ClearPart(function_);
  ClearPart(client_);
  ClearPart(socket_);
}

// Good for comparing dates, not for counting calendar days: within one year 31 January gives 62
// and 1 March 94, a distance of 32.
int ErrorContext::DayNumber(int year, int month, int day) { return 365 * year + 31 * month + day; }

int ErrorContext::Today() {
  tzset();
  time_t now = time(nullptr);
  struct tm local;
  sys::LocalTime(&now, &local);
  return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void ErrorContext::PruneLog(const std::string& path) { PruneLog(path, Today()); }

void ErrorContext::PruneLog(const std::string& path, int today) {
  FILE* log = sys::Fopen(path.c_str(), "rt");
  if (!log) return;
  const std::string tmpPath = path + ".tmp";
  // The copy replaces the log, so it is the user's alone from its creation on.
  int tmpFd = sys::Open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (tmpFd >= 0) sys::Fchmod(tmpFd, 0600);
  FILE* tmp = tmpFd >= 0 ? fdopen(tmpFd, "wt") : nullptr;
  if (!tmp && tmpFd >= 0) sys::Close(tmpFd);
  if (!tmp) {
    fclose(log);
    return;
  }
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = sys::GetLine(&buffer, &capacity, log)) >= 0) {
    std::string line(buffer, size_t(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int dated = DayNumber(DateField(line, 1, 4), DateField(line, 6, 2), DateField(line, 9, 2));
    if (today - dated <= kKeptDays) {
      fwrite(line.data(), 1, line.size(), tmp);
      fputs("\r\n", tmp);  // the log's line end, as the log channel writes it
    }
  }
  free(buffer);
  const bool readFailed = ferror(log) != 0;
  fclose(log);
  const bool writeFailed = ferror(tmp) != 0;
  // Only a complete copy replaces the log; a failed one leaves it as it was.
  if (fclose(tmp) != 0 || writeFailed || readFailed) {
    remove(tmpPath.c_str());
    return;
  }
  sys::Rename(tmpPath.c_str(), path.c_str());
}

// Constructed on the first call, so it is ready whenever a report first needs it.
ErrorContext& TheErrorContext() {
  static ErrorContext context;
  return context;
}

// The line written carries the client part too, which shows the operation the socket failure
// happened in.
void ReportSocketError(int code, uint32_t details, int line, const char* comment) {
  if (TheErrorContext().SetSocketError(code, details, line, comment)) TheErrorContext().WriteContext();
}

void ReportClientError(int code, uint32_t details, int line, const char* comment) {
  if (TheErrorContext().SetClientError(code, details, line, comment)) TheErrorContext().WriteContext();
}

const char* SocketErrorName(int code) { return kSocketPart.errors[code]; }
