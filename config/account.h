// One customer account: how the customer authenticates, login and password, the shop, the
// servers the switch assigned and the outcome of the last check. Stored accounts live in
// services.ini, one section "<service>.<k>" each.
#pragma once

#include <cstdint>
#include <string>

class IniFile;

// Local date and time, field for field as the platform's system-time record.
struct AccountDate {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
  bool operator==(const AccountDate& o) const;
};

// "LastStatusDate": at most 128 characters are looked at; each "-", " " or ":" ends a token
// (two in a row give an empty token); the first six tokens are year, month, day, hour,
// minute, second as decimal numbers (empty or non-numeric: 0; missing at the end: 0).
constexpr size_t kStatusDateScanChars = 128;
AccountDate ParseStatusDate(const char* text);
// "%04d-%02d-%02d %02d:%02d:%02d" (year, month, day, hour, minute, second).
std::string FormatStatusDate(const AccountDate& date);

class Account {
 public:
  static constexpr const char* kDefaultMode = "pln";
  static constexpr const char* kClearTextMode = "xellogin";  // its password is sent as typed
  static constexpr const char* kDefaultShop = "Pellanor";
  static constexpr int kDefaultPort = 80;

  Account() = default;
  Account(const Account&) = default;
  Account& operator=(const Account&) = default;
  virtual ~Account();  // wipes the passwords

  // A non-empty typed password becomes clearPassword, its length passwordLen, and the stored
  // form: the text itself in mode "xellogin" (any case), else its MD5 as 32 lower-case
  // hexadecimal digits. An empty text changes nothing.
  void SetPassword(const std::string& typed);
  void SetStoredPassword(const std::string& stored, int length);
  // Every field; the stored password and its length come with it as they are.
  void CopyFrom(const Account& other);
  // 1, 2 or 3: the byte sum of the login (bytes unsigned) modulo 3, plus 1.
  int SwitchIndex() const;

  // Writes "Login", "Password", "PasswordLen", "UserID", "LastStatusDate", "BShop",
  // "BShopID", "LastStatusFlags" in this order to the section.
  void SaveAccount(IniFile& file, const std::string& sectionName) const;
  // Reads an account section "<service>.<k>"; false (nothing read) for a name without ".".
  bool LoadAccount(IniFile& file, const std::string& sectionName);
  // The same on the process-wide services.ini.
  void SaveAccount(const std::string& sectionName) const;
  bool LoadAccount(const std::string& sectionName);

  std::string mode = kDefaultMode;
  std::string service;       // section of the service the account belongs to
  std::string serviceLabel;  // that section's "Name"
  std::string login;
  std::string clearPassword;  // as typed; memory only, never stored
  std::string password;       // stored form, what requests send
  int32_t passwordLen = 0;    // typed length; 1 for accounts handed over by the service
  int32_t flags = 0;
  int32_t userId = 0;
  std::string drmHost;
  int32_t drmPort = kDefaultPort;
  std::string updateHost;
  int32_t updatePort = kDefaultPort;
  int32_t lastStatusFlags = 0;
  AccountDate lastStatusDate;
  int32_t betaLevel = 0;
  std::string shopName = kDefaultShop;
  int32_t shopId = 0;
  // k of the section "<service>.<k>" the account was read from, so a save puts it back
  // there; 0 for an account that was not read from the file.
  int32_t storedNumber = 0;
};
