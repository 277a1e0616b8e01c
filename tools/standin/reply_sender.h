// Puts a reply into an httplib response with the endpoint's fault applied. Every reply has
// a Content-Length; a slow or early-closing reply is streamed block by block, and a file
// reply is always streamed (its 16-byte MD5 header, then the file) without loading it.
#pragma once

#include <httplib.h>

#include <string>

#include "fault_table.h"
#include "file_store.h"
#include "stop_signal.h"

class ReplySender {
 public:
  explicit ReplySender(StopSignal& stop) : stop_(stop) {}

  // fault may be null.
  void SendText(httplib::Response& res, int status, std::string body, const Fault* fault);
  void SendFile(httplib::Response& res, const ServedFile& file, const Fault* fault);

 private:
  void Delay(const Fault* fault);
  StopSignal& stop_;
};
