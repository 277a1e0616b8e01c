// The Windows and Winsock error texts and the error box shown when the network layer
// cannot start.
#include <string>

#include "platform/message_box.h"
#include "support/error_context.h"

namespace {

// One code with its fixed text. ErrorText searches the table from the top, so the order of entries
// is free, but if a code appeared twice only the first would be found.
struct ErrorTextEntry {
  int code;
  const char* text;
};

// Every text ends with a period and one blank.
const ErrorTextEntry kErrorTexts[] = {
    {6, "Specified event object handle is invalid. "},
    {8, "Insufficient memory available. "},
    {18, "No more files have been found. (Windows error code) "},
    {50, "The required protocol stack is not loaded and the application cannot start WinSock. "},
    {87, "One or more parameters are invalid. "},
    {122,
     "The size of the buffer supplied to a function was insufficient to contain the returned data. The number of "
     "bytes required is usually returned in the buffer size parameter. See the specific function for details. "
     "(Windows error code) "},
    {259, "No more items have been found. (Windows error code) "},
    {995, "Overlapped operation aborted. "},
    {996, "Overlapped I/O event object not in signaled state. "},
    {997, "Overlapped operations will complete later. "},
    {10004, "Interrupted function call. "},
    {10013, "Permission denied. "},
    {10014, "Bad address. "},
    {10022, "Invalid argument. "},
    {10024, "Too many open files. "},
    {10035, "Resource temporarily unavailable. "},
    {10036, "Operation now in progress. "},
    {10037, "Operation already in progress. "},
    {10038, "Socket operation on nonsocket. "},
    {10039, "Destination address required. "},
    {10040, "Message too long. "},
    {10041, "Protocol wrong type for socket. "},
    {10042, "Bad protocol option. "},
    {10043, "Protocol not supported. "},
    {10044, "Socket type not supported. "},
    {10045, "Operation not supported. "},
    {10046, "Protocol family not supported. "},
    {10047, "Address family not supported by protocol family. "},
    {10048, "Address already in use. "},
    {10049, "Cannot assign requested address. "},
    {10050, "Network is down. "},
    {10051, "Network is unreachable. "},
    {10052, "Network dropped connection on reset. "},
    {10053, "Software caused connection abort. "},
    {10054, "Connection reset by peer. "},
    {10055, "No buffer space available. "},
    {10056, "Socket is already connected. "},
    {10057, "Socket is not connected. "},
    {10058, "Cannot send after socket shutdown. "},
    {10060, "Connection timed out. "},
    {10061, "Connection refused. "},
    {10064, "Host is down. "},
    {10065, "No route to host. "},
    {10067, "Too many processes. "},
    {10091, "Network subsystem is unavailable. "},
    {10092, "Winsock.dll version out of range. "},
    {10093, "Successful WSAStartup not yet performed. "},
    {10101, "Graceful shutdown in progress. "},
    {10107, "System call failure. "},
    {10109, "Class type not found. "},
    {11001, "Host not found. "},
    {11002, "Nonauthoritative host not found. "},
    {11003, "This is a nonrecoverable error. "},
    {11004, "Valid name, no data record of requested type. "},
};

constexpr const char kErrorTitle[] = "Error";

}  // namespace

// Derived from the array itself, so it follows when entries are added or removed.
size_t ErrorTextCount() { return sizeof kErrorTexts / sizeof kErrorTexts[0]; }

// Code 10061 gives "Connection refused. ", while a code outside the table, such as 12345, gives
// just "12345" without the closing period and blank.
std::string ErrorText(int code) {
  for (const ErrorTextEntry& e : kErrorTexts)
    if (e.code == code) return e.text;
  return std::to_string(code);
}

// Works in one pass from left to right and never scans the inserted text again: format "50%% %s"
// with text "a%s" gives "50% a%s". Neither pointer is checked here; ShowError does that before
// calling.
std::string FormatErrorMessage(const char* format, const char* text) {
  // The caller's format holds one "%s"; it is filled in here rather than handed to printf,
  // so no other conversion in it can read arguments that are not there.
  std::string out;
  // Set by the first "%s"; a later one falls through to the plain copy and stays in the message as
  // written.
  bool filled = false;
  for (const char* p = format; *p; ++p) {
    // Tested before "%s" so that "%%s" comes out as the characters "%s" and does not use up the
    // replacement. Looking at p[1] stays inside the string: after the last character it is the
    // terminating zero, so a single percent sign at the end is simply copied.
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      // Skips the second character of the pair; the loop's own increment passes the first.
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !filled) {
      out += text;
      filled = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void ShowError(const char* format, const char* text) {
  // Without a format or a text no box appears and the caller is not told.
  if (!format || !text) return;
  // The temporary string lives until the end of the full expression, so its c_str() stays valid
  // for the whole call.
  MessageBox(kErrorTitle, FormatErrorMessage(format, text).c_str());
}
