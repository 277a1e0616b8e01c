// Process-wide record of where a service exchange failed: stacks of client and socket
// contexts, the error codes and comments, and the CONTEXT line appended to the context log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ClientContextId {
  CLI_NOTINCLIENT = 0, CLI_Start = 1, CLI_Connect = 2, CLI_ConnectAccount = 3, CLI_SwiCheckFlags = 4,
  CLI_DrmReqLogin = 5, CLI_DrmReqCat = 6, CLI_DocReqDoc = 9, CLI_GetCatalog = 10, CLI_GetHistory = 11,
  CLI_GetFullCatalog = 12, CLI_GetUpdate = 13, CLI_ReceiveFile = 14, CLI_ReceivePartialFile = 15,
  CLI_ReReceiveFile = 16, CLI_GetVersion = 17, CLI_SwiReqIdentity = 18, CLI_SwiMigCheckAccounts = 19,
  CLI_SwiMigRequest = 20, CLI_DocMigEncrypt = 21,
};

enum ClientErrorCode { CLIERR_OK = 0, CLIERR_NULLACCOUNT = 1, CLIERR_NULLCAT = 2, CLIERR_ACCOUNTNOTFOUND = 4, CLIERR_NOACCOUNTS = 5 };

enum SocketContextId {
  SOCK_NotInSocket = 0, SOCK__connect = 1, SOCK_CheckStatus = 2, SOCK_GenericGet = 3, SOCK_GenericGetHTTP = 4,
  SOCK_GenericGetService = 5, SOCK_GenericPostService = 6, SOCK_GenericPOST = 7, SOCK_GetHistory = 8,
  SOCK_ReqDocMD5 = 9, SOCK_ReqDocMD5AddOn = 10, SOCK_DocReqEncrypt = 11, SOCK_DocReReqEncrypt = 12,
  SOCK_DocMigEncrypt = 14, SOCK_ReceiveFile = 15, SOCK_GetFullCatalog = 16, SOCK_ReceivePartialFile = 17,
  SOCK_ReadProcess = 18,
};

enum SocketErrorCode {
  SERR_OK = 0, SERR_OpenRequest = 1, SERR_StatusNot200 = 2, SERR_QueryInfo = 3, SERR_Connect = 4,
  SERR_Read16Bytes = 5, SERR_CreateFile = 6, SERR_BadMD5 = 7, SERR_RenameFile = 8, SERR_GetMD5 = 9,
  SERR_InternetAttemptConnect = 10, SERR_InternetOpen = 11, SERR_InternetConnect = 12,
  SERR_HTTPOpenRequest = 13, SERR_InternetSetOption = 14, SERR_SendRequest = 15, SERR_Alloc = 16,
  SERR_EmptyContent = 17, SERR_InternetReadFile = 18, SERR_MD5Control = 19, SERR_ProxySendRequest = 20,
  SERR_GenericFailed = 21, SERR_MD5notfound = 22, SERR_UnknownDownloadType = 23, SERR_NULLdata = 24,
  SERR_ReceiveFile = 25, SERR_OpenReadFile = 26, SERR_OpenAppendFile = 27,
  // Writing a received file failed (a full disk, the file size limit).
  SERR_WriteFile = 28,
};

enum FunctionContextId { FUNC_NotInFunction = 0 };
enum FunctionErrorCode { FUNCERR_OK = 0, FUNCERR_OpenWriteFile = 1, FUNCERR_OpenReadFile = 2 };

// Detail flags: which fields of the socket owner a CONTEXT record shows.
enum : uint32_t {
  CTX_CMD = 0x001,
  CTX_LOGINXEL = 0x004,
  CTX_KEY = 0x010,
  CTX_SERVER = 0x040,
  CTX_CONTENT = 0x080,
  CTX_CONTENTLENGTH = 0x100,
  CTX_STATUS = 0x200,
};

// What a socket context's owner (the service client) shows in a CONTEXT record. The
// service client implements it; this keeps the diagnostics below the protocol layer.
class SocketOwner {
 public:
  virtual ~SocketOwner() = default;
  virtual const char* ContextCommand() const = 0;
  virtual const char* ContextLogin() const = 0;
  virtual const char* ContextPartnerIdentity() const = 0;
  virtual const char* ContextDeviceId() const = 0;
  virtual const char* ContextDeviceIdVersion() const = 0;
  virtual const char* ContextHost() const = 0;
  virtual int ContextPort() const = 0;
  virtual std::string ContextContent() const = 0;  // the reply body, empty when none
  virtual int ContextContentLength() const = 0;
  virtual int ContextHttpStatus() const = 0;
  virtual const char* ContextStatusText() const = 0;
};

class ErrorContext {
 public:
  struct PartState {
    std::vector<int> ids;
    std::vector<const void*> owners;
    int errorCode = 0;
    int line = 0;
    uint32_t details = 0;
    bool hasComment = false;
    std::string comment;
  };

  void EnterClient(const void* owner, int id);
  int LeaveClient();  // remaining depth
  bool SetClientError(int code, uint32_t details, int line, const char* comment);
  void EnterSocket(const SocketOwner* owner, int id);
  void LeaveSocket();
  bool SetSocketError(int code, uint32_t details, int line, const char* comment);
  bool SetFunctionError(int code, uint32_t details, int line, const char* comment);
  void WriteContext();
  void SetContextLog(const char* path);
  void ClearContext();

  // The CONTEXT line as it would be written (without the date prefix).
  std::string ContextLine() const;
  const PartState& Function() const { return function_; }
  const PartState& Client() const { return client_; }
  const PartState& Socket() const { return socket_; }
  const std::string& ContextLogPath() const { return logPath_; }

  // Keeps only the lines of the log dated at most 31 days ago (365/31-day arithmetic).
  static void PruneLog(const std::string& path);
  // The same, counting from the given day number instead of today's.
  static void PruneLog(const std::string& path, int today);
  // 365 * year + 31 * month + day: the day arithmetic of the pruning.
  static int DayNumber(int year, int month, int day);
  static int Today();  // DayNumber of the local date

 private:
  PartState function_, client_, socket_;
  std::string logPath_;
};

ErrorContext& TheErrorContext();

// Reports a socket failure as every reporting site does: set, then write when it changed.
void ReportSocketError(int code, uint32_t details, int line, const char* comment);
void ReportClientError(int code, uint32_t details, int line, const char* comment);

// Name of a SocketErrorCode as the CONTEXT record writes it ("" outside the table).
const char* SocketErrorName(int code);

// Text of a Windows/Winsock error code (every text ends with ". "); others give the number.
std::string ErrorText(int code);
size_t ErrorTextCount();  // number of codes with a fixed text
// Modal "Error" message box with one OK button; the format holds one %s.
void ShowError(const char* format, const char* text);
// The message ShowError shows: the first "%s" of format replaced by text, "%%" by "%".
std::string FormatErrorMessage(const char* format, const char* text);
