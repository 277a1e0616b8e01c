#include "service/reply_log.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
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

namespace {

// What a handed-over account's value is logged as: its field names, never its fields.
constexpr char kAddAccountFieldNames[] = "BShopID/BShop/Login/Password";

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The reply with the value of every line whose key names a handed-over account replaced by
// the field names: its login and password are enciphered with a key a debug log must not
// help to attack, and the shop's customers are not support's business. A line is cut at
// CR, LF or the zero byte the reading leaves in its place; the key is matched ignoring
// case and anything around it, so no spelling of the line slips through.
std::string RedactedReply(const char* reply, size_t length) {
  std::string out;
  out.reserve(length);
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && !IsLineEnd(reply[end])) ++end;
    std::string line(reply + start, end - start);
    const size_t colon = line.find(':');
    std::string key = colon == std::string::npos ? std::string() : line.substr(0, colon);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key.find("addaccount") != std::string::npos) {
      size_t value = colon + 1;
      while (value < line.size() && line[value] == ' ') ++value;
      line = line.substr(0, value) + kAddAccountFieldNames;
    }
    out += line;
    if (end < length) out += reply[end];  // the line end as it was
    start = end + 1;
  }
  return out;
}

}  // namespace

void LogRejectedReply(const ServiceClient& client, const char* requestName) {
  if (DebugLevel() == 0) return;
  LogChannel log(LOG_DEBUG_FILE_PRESET);
  log.Open(DebugLogPath().c_str());
  if (client.replyLength <= 0 || !client.replyBuffer) return;
  log.WriteLine("<<<< %s failed - reply is:", requestName);
  const std::string reply = RedactedReply(client.replyBuffer, static_cast<size_t>(client.replyLength));
  std::string entry;
  for (size_t i = 0; i < reply.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(reply[i]);
    if ((c < 0x20 && c != '\r' && c != '\n') || c >= 0x80) c = '?';
    if (c == '\r') {
      log.WriteLine("%s", entry.c_str());
      entry.clear();
    } else if (c != '\n') {
      entry.push_back(static_cast<char>(c));
    }
  }
  if (!entry.empty()) log.WriteLine("%s", entry.c_str());
}
