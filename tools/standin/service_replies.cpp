/*
 * Builds reply bodies from the account book and the port given at construction, keeping no state
 * between calls. Parsed credentials select an account, whose fields become lines of the body. Some
 * refusals travel with status 200, so a client has to read the first line as well as the status.
 */
#include "service_replies.h"

#include "text_util.h"

namespace {

std::string Line(const std::string& key, const std::string& value) { return key + ": " + value + "\r\n"; }

}  // namespace

ServiceReply ServiceReplies::CheckFlags(const CredentialText& c) const {
  // Credentials of form None are never looked up and count as an unknown login.
  const StandinAccount* a = c.form == CredentialText::Form::None ? nullptr : accounts_.Find(c);
  if (!a) return {200, "ERROR;unknown\r\n"};
  return {200, "OK\r\n" + Line("DRMSERVER", hostPort_) + Line("USERID", std::to_string(a->userId)) +
                   Line("UPDATESERVER", hostPort_)};
}

ServiceReply ServiceReplies::Identity() const {
  return {200, "OK\r\n" + Line("CODE", "ZRN1") + Line("NAME", "Pellanor (stand-in)") + Line("SERVER", hostPort_) +
                   Line("COOKIE", "PLNSESSION") + Line("COOKIEDOMAIN", "127.0.0.1") +
                   Line("UPDATESERVER", hostPort_)};
}

std::string ServiceReplies::AddAccountValue(const HandoverAccount& h) const {
  // Hex keeps a "/" inside a name from splitting the value: shop 7 named "A/B" starts "7/412f42/".
  return std::to_string(h.shopId) + "/" + HexOf(h.shopName) + "/" + cipher_.EncipherHex(h.login) + "/" +
         cipher_.EncipherHex(h.passwordForm);
}

ServiceReply ServiceReplies::Login(const CredentialText& c) const {
  // A login always names the device and the automatic mode; a request without them is
  // malformed, whatever its password.
  if (!c.hasDevice || c.deviceId.empty() || !c.hasAuto) return {400, "ERROR;device\r\n"};
  const StandinAccount* a = c.form == CredentialText::Form::None ? nullptr : accounts_.Find(c);
  // An unknown login and a wrong password get the same reply.
  if (!a || !AccountBook::PasswordMatches(*a, c)) return {403, "ERROR;refused\r\n"};
  std::string body = "OK\r\n" + Line("USERID", std::to_string(a->userId)) + Line("BSHOP", a->shopName) +
                     Line("BSHOPID", std::to_string(a->shopId));
  for (const HandoverAccount& h : a->handover) body += Line("ADDACCOUNT", AddAccountValue(h));
  return {200, body};
}

ServiceReply ServiceReplies::Acknowledge() const { return {200, "OK\r\n"}; }

ServiceReply ServiceReplies::Access(const std::map<std::string, std::string>& fields,
                                    const std::string& missing) const {
  // Missing fields are reported before the address is looked at, which needs no more than an "@"
  // somewhere.
  if (!missing.empty()) return {200, "ERROR;missing " + missing + "\r\n"};
  auto email = fields.find("mgr_email");
  if (email == fields.end() || email->second.find('@') == std::string::npos)
    return {200, "ERROR;email\r\n"};
  return {200, "OK\r\n"};
}
