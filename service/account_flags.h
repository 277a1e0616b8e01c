// Status bits of an account's flags word, as the service requests set and test them.
#pragma once

#include <cstdint>

enum : int32_t {
  ACC_SWITCH_ANSWERED = 0x1,       // a switch host answered with a status other than 0 and 501
  ACC_LOGIN_ANSWERED = 0x2,        // the login request was answered 200
  ACC_KNOWN = 0x8,                 // the check-flags reply held the "OK" line
  ACC_LOGIN_READ = 0x10,           // the login reply was read to its end
  ACC_REFRESH = 0x20,
  ACC_COMEBACK = 0x200,
  ACC_CATALOG = 0x400,
  ACC_NO_STATUS = 0x800,           // the last check-flags attempt returned status 0
  ACC_CALLER_BUILT = 0x8000,       // built by the caller for this exchange: use its own mode
  ACC_REQLOGIN = 0x10000,
};

// Cleared at the start of every check.
constexpr int32_t kCheckFlagsClearedBits = 0x1 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x10000;

// Last-status flags stored with the account.
constexpr int32_t kLastStatusNotRecognised = 0x180;
constexpr int32_t kLastStatusNoStatus = 0x800;

// Bits of the directory's flags word.
constexpr int32_t kDirectoryLoginAnswered = 0x2;
constexpr int32_t kDirectoryLoginRead = 0x10;
