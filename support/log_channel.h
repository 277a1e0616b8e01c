// Diagnostic writer: printf-style text to any combination of the debugger output (syslog),
// standard output, standard error and one text file, optionally stamped with the local time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum : uint32_t {
  LOG_DEBUGGER = 0x01,
  LOG_FILE = 0x02,
  LOG_REOPEN = 0x04,
  LOG_INDENT = 0x08,
  LOG_APPEND = 0x10,
  LOG_STDOUT = 0x20,
  LOG_TIMESTAMP = 0x40,
  LOG_STDERR = 0x80,
  // The debugger output goes to the system log at warning priority instead of debug: what
  // the customer saw fail, for support to find without a debug log.
  LOG_WARNING = 0x100,
};

// A channel writes only when one of these outputs is on.
constexpr uint32_t LOG_OUTPUT_MASK = 0xA3;
// Flag words used across the program.
constexpr uint32_t LOG_DEBUG_FILE_PRESET = 0x5F;  // ManagerDebug.LOG
constexpr uint32_t LOG_CONTEXT_PRESET = 0x53;     // the context log
constexpr uint32_t LOG_APPLICATION_PRESET = 0x0B;
constexpr uint32_t LOG_SYSTEM_WARNING = LOG_DEBUGGER | LOG_WARNING;

class LogChannel {
 public:
  LogChannel();
  explicit LogChannel(uint32_t flags);
  virtual ~LogChannel();
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  uint32_t SetFlags(uint32_t flags);  // returns the previous word
  uint32_t Flags() const { return flags_; }
  // Null path: file output off, nothing opened, true. A path longer than the 259 characters
  // the channel keeps for reopening is refused.
  bool Open(const char* path);
  void Close();
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool AtLineStart() const { return atLineStart_; }
  bool HasFile() const { return file_ != nullptr; }
  const char* Path() const { return path_; }

  int indentation = 0;

 private:
  void Emit(const char* text);

  uint32_t flags_ = 0;
  FILE* file_ = nullptr;
  char path_[260] = {};
  bool atLineStart_ = true;
  std::string name_;  // stamped in front of the date when set; no channel sets one
};
