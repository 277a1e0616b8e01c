/*
 * Finds where the data of a reply begins, and writes refused replies to the debug log in printable
 * form.
 */
#include "service/reply_log.h"

#include <strings.h>

#include <string>

#include "config/settings_keys.h"
#include "http/service_client.h"
#include "support/log_channel.h"

// Leaves the client at the "OK" line, so the caller's next NextLine() returns the first data line.
char* SkipToOkLine(ServiceClient& client) {
  char* line = client.FirstLine();
  while (line && strcasecmp(line, "OK") != 0) line = client.NextLine();
  return line;
}

void LogRejectedReply(const ServiceClient& client, const char* requestName) {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  log.Open(DebugLogPath().c_str());
  if (client.replyLength <= 0 || !client.replyBuffer) return;
  log.WriteLine("<<<< %s failed - reply is:", requestName);
  std::string entry;
  for (int32_t i = 0; i < client.replyLength; ++i) {
    unsigned char c = static_cast<unsigned char>(client.replyBuffer[i]);
    if ((c < 0x20 && c != '\r' && c != '\n') || c >= 0x80) c = '?';
    // A carriage return ends a log line and a line feed is dropped: "a\r\nb" gives "a" here and
    // "b" after the loop.
    if (c == '\r') {
      log.WriteLine("%s", entry.c_str());
      entry.clear();
    } else if (c != '\n') {
      entry.push_back(static_cast<char>(c));
    }
  }
  if (!entry.empty()) log.WriteLine("%s", entry.c_str());
}
