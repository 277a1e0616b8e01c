#include "service/reply_parsers.h"

#include "config/account.h"
#include "config/service_entry.h"
#include "http/reply_lines.h"
#include "http/service_client.h"
#include "service/account_flags.h"
#include "service/reply_log.h"

void SplitHostPort(const std::string& value, std::string* host, int* port) {
  KeyValue kv = SplitKeyValue(value.c_str());
  *host = kv.key;
  *port = ReplyNumber(kv.value.empty() ? "80" : kv.value);
}

CheckFlagsReply ParseCheckFlagsReply(ServiceClient& reply, Account& account) {
  CheckFlagsReply said;
  if (!SkipToOkLine(reply)) return said;
  account.flags |= ACC_KNOWN;
  while (char* line = reply.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    int n = ReplyNumber(kv.value);
    const std::string& key = kv.key;
    if (key == "DRMSERVER") {
      SplitHostPort(kv.value, &account.drmHost, &account.drmPort);
    } else if (key == "USERID") {
      if (n != 0) account.userId = n;
    } else if (key == "REFRESH") {
      if (n != 0) account.flags |= ACC_REFRESH;
    } else if (key == "COMEBACK") {
      if (n != 0) account.flags |= ACC_COMEBACK;
    } else if (key == "REQLOGIN") {
      if (n != 0) account.flags |= ACC_REQLOGIN;
    } else if (key == "CATALOG") {
      if (n != 0) account.flags |= ACC_CATALOG;
    } else if (key == "DEBUGLEVEL") {
      said.debugLevel = kv.value;
    } else if (key == "BETALEVEL") {
      account.betaLevel = n;
      said.betaLevel = n;
    } else if (key == "UPDATESERVER") {
      ReplyServer server;
      SplitHostPort(kv.value, &server.host, &server.port);
      account.updateHost = server.host;
      account.updatePort = server.port;
      said.updateServer = server;
    }
    // "CHECKUPDATE", "SENDLOGS" and unknown keys: accepted, no effect.
  }
  return said;
}

std::optional<ReplyServer> ParseIdentityReply(ServiceClient& reply, ServiceEntry& defaultEntry) {
  std::optional<ReplyServer> update;
  if (!SkipToOkLine(reply)) return update;
  while (char* line = reply.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    if (kv.key == "CODE") {
      defaultEntry.sectionName = kv.value;
    } else if (kv.key == "NAME") {
      defaultEntry.description = kv.value;
    } else if (kv.key == "SERVER") {
      SplitHostPort(kv.value, &defaultEntry.host, &defaultEntry.port);
    } else if (kv.key == "COOKIE") {
      defaultEntry.cookie = kv.value;
      defaultEntry.lastCookie.clear();
    } else if (kv.key == "COOKIEDOMAIN") {
      defaultEntry.cookieDomains = kv.value;
    } else if (kv.key == "UPDATESERVER") {
      ReplyServer server;
      SplitHostPort(kv.value, &server.host, &server.port);
      update = server;
    }
  }
  return update;
}

bool ParseLoginReply(ServiceClient& reply, Account& account,
                     const std::function<void(const std::string&)>& onHandover) {
  bool handedOver = false;
  if (!SkipToOkLine(reply)) return false;
  while (char* line = reply.NextLine()) {
    KeyValue kv = SplitKeyValue(line);
    if (kv.key == "USERID") {
      account.userId = ReplyNumber(kv.value);
    } else if (kv.key == "BSHOP") {
      account.shopName = kv.value;
    } else if (kv.key == "BSHOPID") {
      account.shopId = kv.value.empty() ? 0 : ReplyNumber(kv.value);
    } else if (kv.key == "ADDACCOUNT") {
      onHandover(kv.value);
      handedOver = true;
    }
  }
  return handedOver;
}
