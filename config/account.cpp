#include "config/account.h"

#include <cstdio>
#include <cstring>

#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "config/text_case.h"
#include "platform/crypto.h"

namespace {

const char* const kLoginKey = "Login";
const char* const kPasswordKey = "Password";
const char* const kPasswordLenKey = "PasswordLen";
const char* const kUserIdKey = "UserID";
const char* const kStatusDateKey = "LastStatusDate";
const char* const kShopKey = "BShop";
const char* const kShopIdKey = "BShopID";
const char* const kStatusFlagsKey = "LastStatusFlags";
const char* const kServiceNameKey = "Name";

bool IsDateDelimiter(char c) { return c == '-' || c == ' ' || c == ':'; }

// A token as a decimal number: optional blanks and sign, then leading digits; anything
// else reads as 0. Values wrap into the 16-bit field as the record stores them.
uint16_t TokenValue(const char* p, const char* end) {
  while (p < end && (*p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint32_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  // The arithmetic is unsigned, so long digit runs wrap without undefined behaviour: "70000" gives
  // 70000 - 65536 = 4464.
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

// Overwrites the characters in place and leaves the length as it was, so it suits strings about to
// be destroyed.
void Wipe(std::string& s) {
  if (!s.empty()) SecureZero(&s[0], s.size());
}

}  // namespace

// Also compares dayOfWeek and milliseconds, which the text form does not carry; a date with either
// set differs from its own copy read back from text.
bool AccountDate::operator==(const AccountDate& o) const {
  return year == o.year && month == o.month && dayOfWeek == o.dayOfWeek && day == o.day && hour == o.hour &&
         minute == o.minute && second == o.second && milliseconds == o.milliseconds;
}

AccountDate ParseStatusDate(const char* text) {
  AccountDate date;
  if (!text) return date;
  const char* end = text + strnlen(text, kStatusDateScanChars);
  uint16_t* fields[] = {&date.year, &date.month, &date.day, &date.hour, &date.minute, &date.second};
  size_t token = 0;
  // For "7--5" the year is 7, the empty token makes the month 0, and the day is 5. The text ends
  // there, so the time fields keep their 0.
  for (const char* start = text; token < 6; ++token) {
    const char* stop = start;
    while (stop < end && !IsDateDelimiter(*stop)) ++stop;
    *fields[token] = TokenValue(start, stop);
    if (stop >= end) break;
    start = stop + 1;
  }
  return date;
}

std::string FormatStatusDate(const AccountDate& d) {
  char text[64];
  // Each field has at most five digits, so the longest text is 35 characters and fits the buffer.
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return text;
}

Account::~Account() {
  Wipe(clearPassword);
  Wipe(password);
}

void Account::SetPassword(const std::string& typed) {
  if (typed.empty()) return;
  clearPassword = typed;
  passwordLen = static_cast<int32_t>(typed.size());
  // The mode is looked at only here, so it must be set before the password; changing it later does
  // not convert what is stored.
  password = EqualsIgnoreCase(mode, kClearTextMode) ? typed : Md5Hex(typed.data(), typed.size());
}

void Account::SetStoredPassword(const std::string& stored, int length) {
  password = stored;
  passwordLen = length;
}

void Account::CopyFrom(const Account& other) {
  if (&other != this) *this = other;
}

// "ab" sums to 97 + 98 = 195, which gives 1, while "Ab" sums to 163 and gives 2: letter case
// matters. An empty login gives 1.
int Account::SwitchIndex() const {
  unsigned sum = 0;
  for (unsigned char c : login) sum += c;
  return static_cast<int>(sum % 3) + 1;
}

void Account::SaveAccount(IniFile& file, const std::string& sectionName) const {
  // Eight keys of one file: one replace, unless a batch of the caller's already holds them.
  const bool ownBatch = !file.InBatch() && file.BeginBatch();
  const char* s = sectionName.c_str();
  // Handed-over texts may begin or end with blanks or quotes: stored so they read back as they are.
  file.WriteExactString(s, kLoginKey, login);
  file.WriteExactString(s, kPasswordKey, password);
  file.WriteInt(s, kPasswordLenKey, passwordLen);
  file.WriteInt(s, kUserIdKey, userId);
  file.WriteString(s, kStatusDateKey, FormatStatusDate(lastStatusDate));
  file.WriteExactString(s, kShopKey, shopName);
  file.WriteInt(s, kShopIdKey, shopId);
  file.WriteInt(s, kStatusFlagsKey, lastStatusFlags);
  if (ownBatch) file.CommitBatch();
}

// Fields without a key in the section, such as mode, clearPassword and the hosts, keep their
// previous values.
bool Account::LoadAccount(IniFile& file, const std::string& sectionName) {
  size_t dot = sectionName.find('.');
  if (dot == std::string::npos) return false;
  const char* s = sectionName.c_str();
  service = sectionName.substr(0, dot);
  login = file.ReadString(s, kLoginKey, "");
  password = file.ReadString(s, kPasswordKey, "");
  passwordLen = file.ReadInt(s, kPasswordLenKey, 0);
  // Comes from the service's own section, the part before the first dot: for "svc.2" that is
  // "svc".
  serviceLabel = file.ReadString(service.c_str(), kServiceNameKey, "");
  userId = file.ReadInt(s, kUserIdKey, 0);
  lastStatusFlags = file.ReadInt(s, kStatusFlagsKey, 0);
  lastStatusDate = ParseStatusDate(file.ReadString(s, kStatusDateKey, "").c_str());
  shopName = file.ReadString(s, kShopKey, kDefaultShop);
  shopId = file.ReadInt(s, kShopIdKey, 0);
  return true;
}

void Account::SaveAccount(const std::string& sectionName) const { SaveAccount(ServicesIni(), sectionName); }

bool Account::LoadAccount(const std::string& sectionName) { return LoadAccount(ServicesIni(), sectionName); }
