// Faults a test switches on at run time (POST /_control/fault) or on the command line
// (--fault): per endpoint, a different status, a reply without its "OK" line, extra key
// lines, a replaced body, a wrong digest, a connection closed early, a slow body, a late
// reply.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

struct Fault {
  int status = 0;             // 0: the normal status
  bool noOk = false;          // the "OK" line becomes "ERROR;fault"
  bool wrongDigest = false;   // file replies: the digest header does not match the file
  long long earlyClose = -1;  // close the connection after this many body bytes (-1: off)
  int slowMs = 0;             // delay before each block of the body
  size_t blockBytes = 0;      // a slow body's block size; 0: the client's own, 32768
  int delayMs = 0;            // delay before the reply, its head included
  bool replaceBody = false;
  std::string body;           // with replaceBody: the whole body, byte for byte
  std::string extra;          // lines appended to the body (CR LF line ends)
  int times = 0;              // 0: until cleared; n: only the next n requests
};

class FaultTable {
 public:
  // Applies one form-encoded switch text ("endpoint=...&status=...&clear=1").
  // endpoint is the script below /services/ (e.g. "swi/SWI-C-CHECKFLAGS.PHP"), "file" for
  // file requests, or "*" for every request; without endpoint, "clear=1" clears all.
  bool Apply(const std::string& form, std::string* error);

  // The fault for this request, if any; a fault limited to n requests counts this one.
  bool Take(const std::string& endpoint, Fault* fault);

  // The name under which a service script's faults are kept.
  static std::string EndpointKey(const std::string& endpoint);

 private:
  std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};
