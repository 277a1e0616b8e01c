// The unsealed credential text of a service request, taken apart: which form it has, the
// shop, login, password, device identifier and automatic-mode value it carries.
#pragma once

#include <string>

struct CredentialText {
  enum class Form {
    None,       // no credentials (empty text, or only device and automatic-mode parts)
    ShopId,     // "BSHOPID:%d/login:%s;pwd:%s"
    ShopName,   // "BSHOP:%s/login:%s;pwd:%s"
    Plain,      // login, or login "/" password
    XelLogin,   // "MODE:XELLOGIN/login:%s;pwd:%s"
    MagicCode,  // "MODE:MAGICCODE/code:%s"
    Serial,     // "MODE:SERIAL/"
  };
  Form form = Form::None;
  bool encoded = false;  // "u/" prefix: login and password arrived percent-encoded
  long long shopId = 0;
  std::string shopName;
  std::string login;  // decoded; the access code in MAGICCODE form
  bool hasPassword = false;
  std::string password;  // decoded
  bool hasDevice = false;
  std::string deviceId;
  std::string deviceVersion;
  bool hasAuto = false;
  long long autoValue = 0;
};

CredentialText ParseCredentialText(const std::string& text);
