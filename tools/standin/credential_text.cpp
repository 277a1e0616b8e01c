/*
 * Takes a credential text apart from both ends: the "u/" prefix comes off the front, the
 * automatic-mode and device parts come off the back, and what remains is matched against known
 * prefixes to choose the form. The helpers store login and password into the same result while
 * they match, and percent-decoding runs last over what they stored. Malformed text raises no
 * error; it falls through to a plainer form or leaves fields at their defaults.
 */
#include "credential_text.h"

#include <vector>

#include "text_util.h"

namespace {

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  return out;
}

// "login:%s;pwd:%s": the first ";pwd:" ends the login.
void TakeLoginPassword(const std::string& text, CredentialText* c) {
  std::string rest = StartsWith(text, "login:") ? text.substr(6) : text;
  size_t pwd = rest.find(";pwd:");
  if (pwd == std::string::npos) {
    c->login = rest;
    return;
  }
  c->login = rest.substr(0, pwd);
  c->password = rest.substr(pwd + 5);
  c->hasPassword = true;
}

// Text after "<prefix>" up to "/login:", and the login part after it.
bool TakeShopPrefix(const std::string& head, const std::string& prefix, std::string* shop,
                    CredentialText* c) {
  if (!StartsWith(head, prefix)) return false;
  // Without "/login:" the whole remainder is the shop, and login and password stay empty.
  size_t slash = head.find("/login:", prefix.size());
  if (slash == std::string::npos) {
    *shop = head.substr(prefix.size());
    return true;
  }
  *shop = head.substr(prefix.size(), slash - prefix.size());
  TakeLoginPassword(head.substr(slash + 1), c);
  return true;
}

}  // namespace

CredentialText ParseCredentialText(const std::string& text) {
  CredentialText c;
  std::string rest = text;
  if (StartsWith(rest, "u/")) {
    c.encoded = true;
    rest = rest.substr(2);
  }
  std::vector<std::string> parts = Split(rest, '/');
  size_t count = parts.size();

  // The device identifier, its version and the automatic-mode value close the text.
  long long n = 0;
  // The parts are taken from the end backwards, so AUTO must go before the version can be the last
  // one. For "bob/pw/DEV1/1.0/AUTO:1" count goes from 5 to 4 to 2, which leaves the head "bob/pw".
  if (count >= 1 && StartsWith(parts[count - 1], "AUTO:") && ParseInt(parts[count - 1].substr(5), &n)) {
    c.hasAuto = true;
    c.autoValue = n;
    --count;
  }
  if (count >= 2 && parts[count - 1] == "1.0") {
    c.hasDevice = true;
    c.deviceVersion = parts[count - 1];
    c.deviceId = parts[count - 2];
    count -= 2;
  }
  std::string head = Join(parts, count);

  std::string shop;
  if (head.empty()) {
    c.form = CredentialText::Form::None;
  } else if (TakeShopPrefix(head, "BSHOPID:", &shop, &c)) {
    c.form = CredentialText::Form::ShopId;
    if (!ParseInt(shop, &c.shopId)) c.shopId = 0;
  } else if (TakeShopPrefix(head, "BSHOP:", &shop, &c)) {
    c.form = CredentialText::Form::ShopName;
    c.shopName = shop;
  } else if (StartsWith(head, "MODE:XELLOGIN/")) {
    c.form = CredentialText::Form::XelLogin;
    TakeLoginPassword(head.substr(14), &c);
  } else if (StartsWith(head, "MODE:MAGICCODE/")) {
    c.form = CredentialText::Form::MagicCode;
    std::string code = head.substr(15);
    c.login = StartsWith(code, "code:") ? code.substr(5) : code;
  } else if (head == "MODE:SERIAL" || StartsWith(head, "MODE:SERIAL/")) {
    c.form = CredentialText::Form::Serial;
  } else {
    c.form = CredentialText::Form::Plain;
    // Only the first slash separates, so "bob/a/b" gives the password "a/b"; with no slash the
    // whole head is the login.
    size_t slash = head.find('/');
    c.login = head.substr(0, slash);
    if (slash != std::string::npos) {
      c.hasPassword = true;
      c.password = head.substr(slash + 1);
    }
  }
  // Decoding waits until the text is split, so an encoded "%2F" in a password is never taken for a
  // separator.
  if (c.encoded) {
    c.login = PercentDecode(c.login, false);
    c.password = PercentDecode(c.password, false);
  }
  return c;
}
